// inspector_panels.cpp - host side (presenters): the inspector's panels in ImGui.
#include "host/presenters/window/inspector_panels.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/presenters/inspector/texture_dump.h"

namespace host {

namespace {

// Draws one ImGui window of six tabs from an InspectorModel that the caller passes in on each
// frame. draw() opens the window and runs the body of the open tab. Most tabs only read the model,
// but timeline() writes a seek request into it and gl() a freeze flag. The object itself keeps
// view state between frames: filters, the chosen texture, the last dump's message, and shown_, a
// cache of SDL textures that thumbnail() fills and textures() prunes. draw() has to run between
// ImGui's NewFrame and Render.
bool IsKeyCode(uint16_t code) { return code >= 0x0100 && code <= 0x0102; }
bool IsAppCode(uint16_t code) { return code <= 0x0003; }
bool IsCommandCode(uint16_t code) { return code == 0x0200; }

// Copies one field of every sample into a flat array, since PlotLines wants contiguous floats and
// the samples sit in a deque of structs. The caller passes top so that several plots can share one
// scale, and must push an ID of its own because the label "##plot" is the same each time.
void Plot(const char* label, const std::deque<FrameSample>& samples, float FrameSample::*field,
          float top) {
    std::vector<float> values;
    values.reserve(samples.size());
    for (const FrameSample& s : samples) values.push_back(s.*field);
    float last = values.empty() ? 0.0f : values.back();
    char overlay[48];
    std::snprintf(overlay, sizeof overlay, "%s %.2f ms", label, last);
    ImGui::PlotLines("##plot", values.data(), static_cast<int>(values.size()), 0, overlay, 0.0f,
                     top, ImVec2(ImGui::GetContentRegionAvail().x, 56));
}

}  // namespace

// The textures belong to renderer_, and SDL frees a renderer's textures along with it, so this
// object has to be destroyed before the renderer is.
InspectorPanels::~InspectorPanels() {
    for (auto& [name, shown] : shown_) SDL_DestroyTexture(shown.texture);
}

void InspectorPanels::draw(InspectorModel& model, float x, float width, float height,
                           const std::string& outDir) {
    ImGui::SetNextWindowPos(ImVec2(x, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    std::string title = "Inspector - " + (model.appName.empty() ? std::string("no app") : model.appName);
    // ImGui takes the window's identity only from "###inspector", so the visible title can change
    // with the app's name without becoming a new window.
    ImGui::Begin((title + "###inspector").c_str(), nullptr, flags);
    if (ImGui::BeginTabBar("panels")) {
        // A click on a tab is taken here as well and selects it on the next frame: ImGui 1.86's
        // tab bar misses clicks whose press and release both fall between two of its frames,
        // which the inspector's paced frames make the common case.
        int clicked = -1;
        // Submits one tab and runs its body only while that tab is open; EndTabItem may be called
        // only when BeginTabItem returned true.
        auto tab = [&](int index, const char* name, auto&& body) {
            ImGuiTabItemFlags tabFlags = pendingTab_ == index ? ImGuiTabItemFlags_SetSelected : 0;
            bool open = ImGui::BeginTabItem(name, nullptr, tabFlags);
            // Has to come before body(): IsItemClicked asks about the last item submitted, which
            // is still the tab here.
            if (ImGui::IsItemClicked()) clicked = index;
            if (open) {
                body();
                ImGui::EndTabItem();
            }
        };
        tab(0, "Frames", [&] { frames(model); });
        tab(1, "Events", [&] { events(model); });
        tab(2, "GL", [&] { gl(model); });
        tab(3, "Textures", [&] { textures(model, outDir); });
        tab(4, "Objects", [&] { objects(model); });
        tab(5, "Log", [&] { log(model); });
        // Overwritten on every frame, so a selection is forced only once. A click on "Textures"
        // stores 3, the next frame passes SetSelected to tab 3, and without another click the
        // value falls back to -1.
        pendingTab_ = clicked;
        ImGui::EndTabBar();
    }
    // End is due whatever Begin returned, unlike EndTabBar and EndTabItem.
    ImGui::End();
}

void InspectorPanels::frames(InspectorModel& model) {
    ImGui::Text("device: %s", model.device.c_str());
    ImGui::Text("%.0f fps   frame %llu   %s", model.fps,
                static_cast<unsigned long long>(model.frames), RunStateName(model.state));
    ImGui::Text("clock: %s, %.3f s", model.virtualClock ? "virtual" : "real",
                static_cast<double>(model.clockMs) / 1000.0);
    // The largest total sets the scale for all four plots, so their heights compare directly: with
    // a top of 20 ms, an applet time of 5 ms reaches a quarter of the height. Starting at 1 keeps
    // the scale from collapsing when there are no samples or only tiny ones.
    float top = 1.0f;
    // Holds sums during the loop; the division by n happens when the text is printed.
    FrameSample mean;
    for (const FrameSample& s : model.samples) {
        top = std::max(top, s.totalMs);
        mean.totalMs += s.totalMs, mean.appletMs += s.appletMs, mean.glMs += s.glMs,
            mean.hostMs += s.hostMs;
    }
    // With no samples the divisor is 1, so the means print as 0 and not as 0/0.
    float n = model.samples.empty() ? 1.0f : static_cast<float>(model.samples.size());
    ImGui::Text("mean of the last %zu frames: %.2f ms = applet %.2f + GL %.2f + host %.2f",
                model.samples.size(), mean.totalMs / n, mean.appletMs / n, mean.glMs / n,
                mean.hostMs / n);
    ImGui::Separator();
    // Each plot gets its own ID scope because Plot() uses the same label for all of them.
    ImGui::PushID("total"), Plot("frame", model.samples, &FrameSample::totalMs, top), ImGui::PopID();
    ImGui::PushID("applet"), Plot("applet and frame", model.samples, &FrameSample::appletMs, top),
        ImGui::PopID();
    ImGui::PushID("gl"), Plot("GL and swap", model.samples, &FrameSample::glMs, top), ImGui::PopID();
    ImGui::PushID("host"), Plot("host (present, loop, waiting)", model.samples,
                                &FrameSample::hostMs, top),
        ImGui::PopID();
    if (model.timeline.shown) timeline(model.timeline);
}

// The session from its start to the furthest it got: a tick for each input, the kept input
// past the present point dimmer, the present point; a click goes there.
void InspectorPanels::timeline(InspectorModel::Timeline& t) {
    ImGui::Separator();
    // At least 1 ms, because both x() and the seek arithmetic depend on a length that is not zero.
    double length = static_cast<double>(std::max<uint64_t>(t.furthestMs, 1));
    ImGui::Text("timeline %.3f s of %.3f s: click, [ ], Home",
                static_cast<double>(t.atMs) / 1000.0, static_cast<double>(t.furthestMs) / 1000.0);
    ImVec2 size(std::max(ImGui::GetContentRegionAvail().x, 40.0f), 26.0f);
    // Taken before the button is submitted, as that moves the cursor; everything painted below is
    // placed relative to this corner.
    ImVec2 at = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton("timeline", size)) {
        // The mouse's share of the bar's width, clamped to 0..1, times the length: 100 pixels into
        // a 400 pixel bar of 20000 ms gives 0.25 and a seek to 5000 ms. The seek is only stored in
        // the model here.
        double f = (ImGui::GetIO().MousePos.x - at.x) / size.x;
        t.seekToMs = static_cast<int64_t>(std::clamp(f, 0.0, 1.0) * length);
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 end(at.x + size.x, at.y + size.y);
    // The draw list paints in call order, so the background comes first, then the elapsed part,
    // the input ticks and last the marker.
    draw->AddRectFilled(at, end, IM_COL32(40, 44, 52, 255));
    auto x = [&](uint64_t ms) {
        return at.x + static_cast<float>(static_cast<double>(ms) / length) * size.x;
    };
    draw->AddRectFilled(at, ImVec2(x(t.atMs), end.y), IM_COL32(60, 90, 140, 255));
    for (uint64_t ms : t.inputMs)
        draw->AddLine(ImVec2(x(ms), at.y + 4), ImVec2(x(ms), end.y - 4),
                      ms <= t.atMs ? IM_COL32(235, 235, 235, 255) : IM_COL32(140, 140, 140, 255));
    draw->AddRectFilled(ImVec2(x(t.atMs) - 1.5f, at.y), ImVec2(x(t.atMs) + 1.5f, end.y),
                        IM_COL32(255, 200, 80, 255));
    // Still refers to the invisible button, since drawing through the draw list submits no items.
    if (ImGui::IsItemHovered()) {
        double f = std::clamp((ImGui::GetIO().MousePos.x - at.x) / size.x, 0.0f, 1.0f);
        ImGui::SetTooltip("go to %.3f s", f * length / 1000.0);
    }
}

void InspectorPanels::events(InspectorModel& model) {
    ImGui::Checkbox("app", &showApp_);
    ImGui::SameLine(), ImGui::Checkbox("keys", &showKeys_);
    ImGui::SameLine(), ImGui::Checkbox("commands", &showCommands_);
    ImGui::SameLine(), ImGui::Checkbox("other", &showOther_);
    ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                            ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit;
    // EndTable may be called only after a BeginTable that returned true, hence the early return.
    if (!ImGui::BeginTable("events", 6, flags)) return;
    // Keeps the header row in place while the events scroll beneath it.
    ImGui::TableSetupScrollFreeze(0, 1);
    for (const char* h : {"time ms", "event", "key", "word", "long", "answer"})
        ImGui::TableSetupColumn(h);
    ImGui::TableHeadersRow();
    for (const EventRecord& e : model.events) {
        // Each event falls under exactly one checkbox: codes 0 to 3 are app, 0x0100 to 0x0102
        // keys, 0x0200 commands, and anything else, such as 0x0004, other.
        bool shown = IsAppCode(e.code)       ? showApp_
                     : IsKeyCode(e.code)     ? showKeys_
                     : IsCommandCode(e.code) ? showCommands_
                                             : showOther_;
        if (!shown) continue;
        ImGui::TableNextRow();
        ImGui::TableNextColumn(), ImGui::Text("%llu", static_cast<unsigned long long>(e.time));
        ImGui::TableNextColumn(), ImGui::TextUnformatted(e.name.c_str());
        ImGui::TableNextColumn(), ImGui::TextUnformatted(e.key.c_str());
        ImGui::TableNextColumn(), ImGui::Text("0x%04X", e.word);
        ImGui::TableNextColumn(), ImGui::Text("0x%08X", e.dword);
        ImGui::TableNextColumn(), ImGui::TextUnformatted(e.answer ? "handled" : "-");
    }
    ImGui::EndTable();
}

void InspectorPanels::gl(InspectorModel& model) {
    ImGui::Checkbox("freeze this frame", &model.freezeGl);
    ImGui::SameLine();
    ImGui::Text("frame %llu: %zu calls", static_cast<unsigned long long>(model.glFrame),
                model.glCalls.size());
    ImGui::SetNextItemWidth(200);
    // ImGui edits the array in place and keeps it terminated, so a filter holds at most 63 bytes.
    ImGui::InputText("filter", glFilter_, sizeof glFilter_);
    if (ImGui::CollapsingHeader("calls per entry point")) {
        for (const auto& [name, count] : model.glCounts) ImGui::Text("%6u  %s", count, name.c_str());
    }
    char header[64];
    // The "###errors" suffix keeps the header's identity, and so its open state, while the count
    // changes. Even a 20-digit count needs only 42 bytes with the terminator.
    std::snprintf(header, sizeof header, "GL errors (%llu)###errors",
                  static_cast<unsigned long long>(model.glErrorCount));
    if (ImGui::CollapsingHeader(header)) {
        if (model.glErrors.empty()) ImGui::TextDisabled("none");
        for (const GlErrorLine& e : model.glErrors)
            ImGui::Text("frame %llu  %s  %s", static_cast<unsigned long long>(e.frame),
                        e.error.c_str(), e.call.c_str());
    }
    ImGui::Separator();
    ImGui::BeginChild("calls");
    // A filter means testing every call, as the matching rows aren't known beforehand; the match
    // is a case-sensitive substring.
    if (glFilter_[0]) {
        for (const GlCallLine& c : model.glCalls)
            if (c.text.find(glFilter_) != std::string::npos) ImGui::TextUnformatted(c.text.c_str());
    } else {
        // Unfiltered, the rows are of equal height and their number is known, so the clipper
        // submits just the visible ones, however long the list is.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(model.glCalls.size()));
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                ImGui::TextUnformatted(model.glCalls[static_cast<size_t>(i)].text.c_str());
    }
    ImGui::EndChild();
}

// Returns the cached texture for t, building it when the name is new or the version has changed.
// shown_ keeps ownership, so the pointer holds only until that entry is replaced or pruned. Null
// means there are no texels or SDL could not create the texture.
SDL_Texture* InspectorPanels::thumbnail(const TextureRecord& t) {
    if (!t.rgba || t.width < 1 || t.height < 1) return nullptr;
    auto it = shown_.find(t.name);
    if (it != shown_.end() && it->second.version == t.version) return it->second.texture;
    // The stale entry leaves the map before the new texture is created, so a failed creation
    // leaves no dangling pointer behind and the next call simply tries again.
    if (it != shown_.end()) {
        SDL_DestroyTexture(it->second.texture);
        shown_.erase(it);
    }
    // RGBA bytes in memory are SDL's ABGR8888 on a little-endian machine, RGBA8888 on a big one.
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, t.width, t.height);
    if (!texture) return nullptr;
    // The pitch is in bytes, four per texel: a row 64 texels wide takes 256.
    SDL_UpdateTexture(texture, nullptr, t.rgba->data(), t.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    shown_[t.name] = Shown{t.version, texture};
    return texture;
}

void InspectorPanels::dumpTextures(const InspectorModel& model, const std::string& outDir) {
    std::vector<std::string> written;
    std::string error;
    std::string dir = (std::filesystem::path(outDir) / "textures").string();
    if (DumpTextures(model, dir, &written, &error)) {
        for (const std::string& file : written) std::fprintf(stdout, "velkar: wrote %s\n", file.c_str());
        // Output to a pipe or file is buffered, so the flush makes the lines appear right away.
        std::fflush(stdout);
        dumpMessage_ = "wrote " + std::to_string(written.size()) + " PNG files to " + dir;
    } else {
        std::fprintf(stderr, "%s\n", error.c_str());
        dumpMessage_ = error;
    }
}

void InspectorPanels::textures(InspectorModel& model, const std::string& outDir) {
    // Textures that are gone take their thumbnails with them.
    for (auto it = shown_.begin(); it != shown_.end();) {
        bool held = std::any_of(model.textures.begin(), model.textures.end(),
                                [&](const TextureRecord& t) { return t.name == it->first; });
        if (held) {
            ++it;
        } else {
            // Destroy first, while the iterator is still valid; erase then hands back the next
            // entry, which keeps the loop going.
            SDL_DestroyTexture(it->second.texture);
            it = shown_.erase(it);
        }
    }
    ImGui::Text("%zu textures held", model.textures.size());
    ImGui::SameLine();
    if (ImGui::Button("write PNGs (F2)")) dumpTextures(model, outDir);
    if (!dumpMessage_.empty()) ImGui::TextWrapped("%s", dumpMessage_.c_str());
    const TextureRecord* chosen = nullptr;
    // With a texture chosen, the list takes 45% of the remaining height and leaves the rest for
    // the enlarged picture; a height of 0 means all of it.
    ImGui::BeginChild("list", ImVec2(0, chosen_ ? ImGui::GetContentRegionAvail().y * 0.45f : 0));
    for (const TextureRecord& t : model.textures) {
        ImGui::PushID(static_cast<int>(t.name));
        SDL_Texture* texture = thumbnail(t);
        if (texture) {
            // A second click on the chosen texture clears the choice. The list's height was
            // already set above, so the layout follows on the next frame.
            if (ImGui::ImageButton(texture, ImVec2(48, 48))) chosen_ = chosen_ == t.name ? 0 : t.name;
        } else {
            // A placeholder whose click is ignored, so a texture without texels can't be chosen
            // here.
            ImGui::Button("no texels", ImVec2(56, 56));
        }
        ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::Text("texture %u%s", t.name, t.bound ? "  (bound)" : "");
        ImGui::Text("%d x %d  %s", t.width, t.height, t.format.c_str());
        ImGui::Text("uploaded before frame %llu", static_cast<unsigned long long>(t.uploadFrame + 1));
        ImGui::EndGroup();
        ImGui::PopID();
        if (t.name == chosen_) chosen = &t;
    }
    ImGui::EndChild();
    // Nothing is chosen, or the chosen texture has left the model; resetting the name gives the
    // list its full height again on the next frame.
    if (!chosen) {
        chosen_ = 0;
        return;
    }
    ImGui::Separator();
    SDL_Texture* texture = thumbnail(*chosen);
    ImVec2 room = ImGui::GetContentRegionAvail();
    // The largest scale that fits both ways. A 64 x 32 texture in a room of 400 x 204 gives 6.25
    // on both axes, floored to 6 and drawn at 384 x 192; scales below 1 stay fractional.
    float scale = std::min(room.x / static_cast<float>(chosen->width),
                           (room.y - 4) / static_cast<float>(chosen->height));
    if (scale >= 1.0f) scale = std::floor(scale);  // whole texels when it is enlarged
    // The scale turns negative when less than 4 pixels of height remain, and then no image is
    // drawn.
    if (texture && scale > 0)
        ImGui::Image(texture, ImVec2(static_cast<float>(chosen->width) * scale,
                                     static_cast<float>(chosen->height) * scale));
}

void InspectorPanels::objects(InspectorModel& model) {
    ImGui::Text("heap: %llu bytes in %llu blocks, peak %llu bytes",
                static_cast<unsigned long long>(model.heapInUse),
                static_cast<unsigned long long>(model.blocks),
                static_cast<unsigned long long>(model.heapPeak));
    ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                            ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollY;
    // Limited to 60% of the height so that the report fits below; the report is drawn even when
    // the table is not.
    if (ImGui::BeginTable("held", 5, flags, ImVec2(0, ImGui::GetContentRegionAvail().y * 0.6f))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        for (const char* h : {"kind", "class", "tag", "size", "refs"}) ImGui::TableSetupColumn(h);
        ImGui::TableHeadersRow();
        for (const HeldItem& item : model.held) {
            bool object = item.kind == HeldItem::Kind::Object;
            ImGui::TableNextRow();
            ImGui::TableNextColumn(), ImGui::TextUnformatted(object ? "object" : "block");
            // The column is entered even if its cell stays blank, so later cells keep their
            // places: objects show a class and refs, blocks a size.
            ImGui::TableNextColumn();
            if (object) ImGui::Text("0x%08X", item.classId);
            ImGui::TableNextColumn(), ImGui::TextUnformatted(item.what.c_str());
            ImGui::TableNextColumn();
            if (!object) ImGui::Text("%llu", static_cast<unsigned long long>(item.size));
            ImGui::TableNextColumn();
            if (object) ImGui::Text("%u", item.refs);
        }
        ImGui::EndTable();
    }
    ImGui::Separator();
    ImGui::TextUnformatted("the end-of-run report, if the run stopped now:");
    if (model.report.empty()) ImGui::TextDisabled("nothing left behind");
    for (const std::string& line : model.report) ImGui::TextUnformatted(line.c_str());
}

void InspectorPanels::log(InspectorModel& model) {
    ImGui::Checkbox("follow", &logFollow_);
    ImGui::SameLine();
    ImGui::Text("%zu lines", model.log.size());
    ImGui::BeginChild("log");
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(model.log.size()));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            ImGui::TextUnformatted(model.log[static_cast<size_t>(i)].c_str());
    // The clipper has moved the cursor past the last line by now, so this scrolls to the end. It
    // runs on each frame while "follow" is ticked, which overrides scrolling up by hand.
    if (logFollow_) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

}  // namespace host
