// inspector_overlay.h - host side (presenters): the inspector beside the handset screen in the
// velkar window, drawn with Dear ImGui through SDL's software renderer.
//
// F1 opens it: the window widens and the panels (inspector_panels.h) fill the new part; the
// screen keeps its place and its exact pixels, and what the window shows beside the screen (the
// on-screen keypad) stays between the two. The window presenter calls these hooks; the model
// it owns is filled by whatever runs in the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/session/inspector_model.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace host {

class InspectorPanels;

class InspectorOverlay {
  public:
    static constexpr int kPanelWidth = 560;
    static constexpr int kMinHeight = 640;  // the panels need room even beside a small screen

    InspectorOverlay();
    ~InspectorOverlay();
    InspectorOverlay(const InspectorOverlay&) = delete;
    InspectorOverlay& operator=(const InspectorOverlay&) = delete;

    // The window and its renderer, once made (ImGui starts on the first opening).
    void attach(SDL_Window* window, SDL_Renderer* renderer);
    // The screen shown and its scale; outDir is where the texture key writes.
    void setScreen(int width, int height, int scale, const std::string& outDir);
    // What the window shows beside the screen, to its right (0 x 0: nothing); the renderer's
    // layout is then the window's own pixels.
    void setBeside(int width, int height);
    // The window's size for the screen and what is beside it: wider (and at least kMinHeight)
    // while open.
    void windowSize(int* width, int* height) const;

    // Takes the events that are the inspector's: F1 always; while open, the mouse and the keys
    // ImGui's widgets are typing into. True: the event is consumed.
    bool handleEvent(const SDL_Event& event);
    bool isOpen() const { return model_.open; }
    // Whether the panels want drawing again (they change while the applet runs).
    bool due(uint64_t nowMs) const { return model_.open && nowMs - lastDrawMs_ >= kRedrawMs; }
    // The screen texture at its place, beside (may be null) beside it, then the panels;
    // presents the window.
    void draw(SDL_Texture* screen, SDL_Texture* beside, uint64_t nowMs);

    InspectorModel& model() { return model_; }
    // The renderer's scaling for the state it is in (after someone else changed it).
    void applyLayout();

  private:
    static constexpr uint64_t kRedrawMs = 33;
    void toggle();
    void keepOnDisplay(int width, int height);
    bool startImGui();

    InspectorModel model_;
    std::unique_ptr<InspectorPanels> panels_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool imguiStarted_ = false;
    int width_ = 0, height_ = 0, scale_ = 1;
    int besideWidth_ = 0, besideHeight_ = 0;
    std::string outDir_;  // the run's out folder, from setScreen
    uint64_t lastDrawMs_ = 0;
};

}  // namespace host
