// capture_plugin_entry.cpp - plug-in side (velkar_capture.so): the GIF and WebP writers behind
// the capture plug-in's table.
#include "host/presenters/capture_plugin.h"

namespace {

const host::CapturePluginTable kTable = {host::kCapturePluginVersion, host::OpenGifAnimation,
                                         host::OpenWebpAnimation};

}  // namespace

extern "C" __attribute__((visibility("default"))) const host::CapturePluginTable*
velkar_capture_plugin(void) {
    return &kTable;
}
