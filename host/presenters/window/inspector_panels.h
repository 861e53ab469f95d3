// inspector_panels.h - host side (presenters): the inspector's panels, drawn with Dear ImGui
// from an InspectorModel: Frames, Events, GL, Textures, Objects and heap, Log.
//
// Keeps only what belongs to the view: filters, the chosen texture, and SDL textures made from
// the model's texel copies for the thumbnails.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "host/session/inspector_model.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace host {

class InspectorPanels {
  public:
    explicit InspectorPanels(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~InspectorPanels();
    InspectorPanels(const InspectorPanels&) = delete;
    InspectorPanels& operator=(const InspectorPanels&) = delete;

    // Inside an ImGui frame: the panels in the window's area x..x+width, 0..height.
    void draw(InspectorModel& model, float x, float width, float height, const std::string& outDir);
    // Every texture with texels as a PNG in outDir/textures; the outcome shows in the panel.
    void dumpTextures(const InspectorModel& model, const std::string& outDir);

  private:
    int pendingTab_ = -1;  // a tab clicked last frame, selected on this one
    void frames(InspectorModel& model);
    void timeline(InspectorModel::Timeline& timeline);
    void events(InspectorModel& model);
    void gl(InspectorModel& model);
    void textures(InspectorModel& model, const std::string& outDir);
    void objects(InspectorModel& model);
    void log(InspectorModel& model);
    SDL_Texture* thumbnail(const TextureRecord& t);

    SDL_Renderer* renderer_;
    struct Shown {
        uint64_t version;
        SDL_Texture* texture;
    };
    std::map<uint32_t, Shown> shown_;  // by GL name
    uint32_t chosen_ = 0;              // the enlarged texture (0: none)
    bool showApp_ = true, showKeys_ = true, showCommands_ = true, showOther_ = true;
    char glFilter_[64] = "";
    bool logFollow_ = true;
    std::string dumpMessage_;
};

}  // namespace host
