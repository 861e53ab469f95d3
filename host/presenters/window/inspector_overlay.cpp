// inspector_overlay.cpp - host side (presenters): ImGui's life in the window, F1, the layout.
#include "host/presenters/window/inspector_overlay.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>

#include "host/presenters/window/inspector_panels.h"

namespace host {

InspectorOverlay::InspectorOverlay() {
    // The window shows the inspector on demand: the session records for it all along (textures
    // come at the start), and records every GL call only while it is open.
    model_.enabled = true;
}

InspectorOverlay::~InspectorOverlay() {
    panels_.reset();  // its textures belong to the renderer, which is still there
    if (imguiStarted_) {
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
}

void InspectorOverlay::attach(SDL_Window* window, SDL_Renderer* renderer) {
    window_ = window;
    renderer_ = renderer;
}

void InspectorOverlay::setScreen(int width, int height, int scale, const std::string& outDir) {
    width_ = width, height_ = height, scale_ = scale;
    outDir_ = outDir;
    applyLayout();
}

void InspectorOverlay::setBeside(int width, int height) {
    besideWidth_ = width, besideHeight_ = height;
    applyLayout();
}

void InspectorOverlay::windowSize(int* width, int* height) const {
    *width = width_ * scale_ + besideWidth_;
    *height = std::max(height_ * scale_, besideHeight_);
    if (!model_.open) return;
    *width += kPanelWidth;
    *height = std::max(*height, kMinHeight);
}

bool InspectorOverlay::startImGui() {
    if (imguiStarted_) return true;
    if (!window_ || !renderer_) return false;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini in the user's folder
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0;
    if (!ImGui_ImplSDL2_InitForSDLRenderer(window_) || !ImGui_ImplSDLRenderer_Init(renderer_)) {
        ImGui::DestroyContext();
        return false;
    }
    panels_ = std::make_unique<InspectorPanels>(renderer_);
    imguiStarted_ = true;
    return true;
}

void InspectorOverlay::applyLayout() {
    if (!renderer_ || width_ <= 0) return;
    if (model_.open || besideWidth_ > 0) {
        // Window pixels one to one: the screen is drawn at its scale by hand, so that the
        // panels, what is beside the screen and the mouse share the window's coordinates.
        SDL_RenderSetLogicalSize(renderer_, 0, 0);
        SDL_RenderSetIntegerScale(renderer_, SDL_FALSE);
        SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
    } else {
        SDL_RenderSetLogicalSize(renderer_, width_, height_);
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    }
}

void InspectorOverlay::toggle() {
    if (!model_.open && !startImGui()) return;
    model_.open = !model_.open;
    int w = width_ * scale_, h = height_ * scale_;
    windowSize(&w, &h);
    if (window_) {
        SDL_SetWindowSize(window_, w, h);
        keepOnDisplay(w, h);
    }
    applyLayout();
    lastDrawMs_ = 0;
}

void InspectorOverlay::keepOnDisplay(int width, int height) {
    // A window widened past the display's edge would hide the panels.
    SDL_Rect usable{0, 0, 0, 0};
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    int nx = std::max(usable.x, std::min(x, usable.x + usable.w - width));
    int ny = std::max(usable.y, std::min(y, usable.y + usable.h - height));
    if (nx != x || ny != y) SDL_SetWindowPosition(window_, nx, ny);
}

bool InspectorOverlay::handleEvent(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F1) {
        if (!event.key.repeat) toggle();
        return true;
    }
    if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_F1) return true;
    if (!model_.open || !imguiStarted_) return false;
    ImGui_ImplSDL2_ProcessEvent(&event);
    switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return true;
    case SDL_TEXTINPUT:
        return true;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_F2) {
            if (!event.key.repeat) panels_->dumpTextures(model_, outDir_);
            return true;
        }
        return ImGui::GetIO().WantTextInput;
    case SDL_KEYUP:
        return false;  // a key's release always reaches the window: nothing stays held
    default:
        return false;
    }
}

void InspectorOverlay::draw(SDL_Texture* screen, SDL_Texture* beside, uint64_t nowMs) {
    if (!imguiStarted_ || !renderer_) return;
    lastDrawMs_ = nowMs;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    int screenW = width_ * scale_, left = screenW + besideWidth_;
    panels_->draw(model_, static_cast<float>(left), static_cast<float>(std::max(0, outW - left)),
                  static_cast<float>(outH), outDir_);
    ImGui::Render();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect place{0, 0, screenW, height_ * scale_};
    if (screen) SDL_RenderCopy(renderer_, screen, nullptr, &place);
    SDL_Rect besidePlace{screenW, 0, besideWidth_, besideHeight_};
    if (beside && besideWidth_ > 0) SDL_RenderCopy(renderer_, beside, nullptr, &besidePlace);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(renderer_);
}

}  // namespace host
