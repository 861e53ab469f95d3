// texture_dump.cpp - host side (presenters): every texture with texels, one PNG file each.
#include "host/presenters/inspector/texture_dump.h"

#include <filesystem>
#include <system_error>

#include "host/presenters/png_writer.h"

namespace host {

// Makes the folder first, then hands each texture that has texels to WriteRgbaPng, in the model's
// order. The first failure ends the work; files written before it stay on disk and in written.
bool DumpTextures(const InspectorModel& model, const std::string& dir,
                  std::vector<std::string>* written, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        if (error) *error = "velkar: cannot make the folder " + dir + ": " + ec.message();
        return false;
    }
    std::string prefix = model.appName.empty() ? std::string("app") : model.appName;
    for (const TextureRecord& t : model.textures) {
        // Textures without texels or with an empty side are skipped, not errors, so a model with
        // none still answers true.
        if (!t.rgba || t.width < 1 || t.height < 1) continue;
        std::string path =
            (std::filesystem::path(dir) / (prefix + "-texture-" + std::to_string(t.name) + ".png"))
                .string();
        if (!WriteRgbaPng(path, t.width, t.height, t.rgba->data(), error)) return false;
        if (written) written->push_back(path);
    }
    return true;
}

}  // namespace host
