// animation_decode.h - test side: reading back the GIF and WebP animations velkar writes
// (giflib's DGifSlurp, libwebp's WebPAnimDecoder), frame by frame with their times.
#pragma once

#include <gif_lib.h>
#include <webp/demux.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hosttest {

struct DecodedFrame {
    std::vector<uint8_t> rgb;  // RGB888 of the whole picture
    // Frames leave no gaps: each one starts at the time the previous one ended, the first at 0.
    uint64_t startMs = 0, endMs = 0;
};

struct DecodedAnimation {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<DecodedFrame> frames;
    size_t localPalettes = 0;  // GIF: frames with a colour table of their own
};

inline DecodedAnimation DecodeGif(const std::string& path) {
    DecodedAnimation a;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (!gif) return a;
    // Slurping loads every image and its extension blocks into memory, which the SavedImages and
    // control block lookups below depend on.
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &code);
        return a;
    }
    a.width = gif->SWidth;
    a.height = gif->SHeight;
    uint64_t t = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // A frame's own colour table takes precedence over the file's shared one; map is null when
        // the GIF has neither.
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        a.localPalettes += image.ImageDesc.ColorMap != nullptr;
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        DecodedFrame f;
        f.startMs = t;
        // GIF delays count hundredths of a second: delays of 4 and 4 give 0 to 40 ms, then 40 to
        // 80 ms.
        t += static_cast<uint64_t>(control.DelayTime) * 10;
        f.endMs = t;
        // velkar writes whole frames: no compositing needed.
        size_t pixels = static_cast<size_t>(a.width) * a.height;
        f.rgb.resize(pixels * 3);
        // Without a colour table the loop is skipped, and the picture stays black from the resize.
        for (size_t p = 0; p < pixels && map; ++p) {
            const GifColorType& c = map->Colors[image.RasterBits[p]];
            f.rgb[3 * p] = c.Red;
            f.rgb[3 * p + 1] = c.Green;
            f.rgb[3 * p + 2] = c.Blue;
        }
        a.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &code);
    a.ok = true;
    return a;
}

inline DecodedAnimation DecodeWebp(const std::string& path) {
    DecodedAnimation a;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from parsing as a function
    // declaration. A file that cannot be opened yields no bytes, so no decoder is made and ok
    // stays false.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // WebPData only points into bytes, which must therefore outlive the decoder.
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) return a;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    a.width = static_cast<int>(info.canvas_width);
    a.height = static_cast<int>(info.canvas_height);
    uint64_t t = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* rgba = nullptr;
        int end = 0;
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &end)) break;
        DecodedFrame f;
        f.startMs = t;
        // Unlike a GIF delay, this timestamp is already cumulative: ends of 40 and 80 mean 0 to
        // 40, then 40 to 80.
        f.endMs = static_cast<uint64_t>(end);
        t = f.endMs;
        size_t pixels = static_cast<size_t>(a.width) * a.height;
        f.rgb.resize(pixels * 3);
        // The decoder owns the rgba buffer and reuses it for the next frame, so the pixels are
        // copied out here, dropping each fourth byte, the alpha.
        for (size_t p = 0; p < pixels; ++p)
            for (int c = 0; c < 3; ++c) f.rgb[3 * p + c] = rgba[4 * p + c];
        a.frames.push_back(std::move(f));
    }
    WebPAnimDecoderDelete(decoder);
    a.ok = true;
    return a;
}

// The length test comes first because size() - 4 would wrap around on a shorter path and make
// substr throw. The match is case-sensitive, and any other ending is read as WebP.
inline DecodedAnimation DecodeAnimation(const std::string& path) {
    return path.size() > 4 && path.substr(path.size() - 4) == ".gif" ? DecodeGif(path)
                                                                     : DecodeWebp(path);
}

}  // namespace hosttest
