// inspector_blob.h - host side, both processes: the inspector's model as bytes, from the
// applet's process (which records it) to velkar (which draws it, dumps its textures and keeps
// it for after a crash).
//
// The encoding is a flat run of little-endian integers, floats and length-prefixed strings in
// the model's own order. A texture's texels travel only when its version changed since the
// last blob the encoder made; velkar then keeps the texels it has. velkar's decoder is bounded
// everywhere: every count within the model's own limits, every length within what is left,
// a texture's texels exactly its width x height x 4; anything else refuses the whole blob.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "host/session/inspector_model.h"

namespace host {

// Texel versions already sent, by texture name (the encoder's memory between blobs).
using SentTexels = std::map<uint32_t, uint64_t>;

std::string EncodeInspector(const InspectorModel& model, SentTexels* sent);

// Fills *model from blob (its flags, which are velkar's, stay); textures whose texels did not
// travel keep those *model had. False and why when the blob is not one.
bool DecodeInspector(const uint8_t* blob, size_t size, InspectorModel* model, std::string* fault);

}  // namespace host
