// descriptors.h - host side, applet process: the descriptors a confined process starts with.
#pragma once

#include <string>
#include <vector>

namespace host::sandbox {

// Closes every open descriptor but those in keep, which must all be above 2 (0 to 2 are closed
// too, for SetStandardDescriptors to fill). False and a one-line error otherwise.
bool CloseAllDescriptorsBut(const std::vector<int>& keep, std::string* error);

// A pipe with both ends above 2 and close-on-exec: the read end for velkar, the write end for
// SetStandardDescriptors.
bool MakeOutputPipe(int* readEnd, int* writeEnd, std::string* error);

// /dev/null on 0 for reading, output (above 2) on 1 and 2; output itself is closed after.
bool SetStandardDescriptors(int output, std::string* error);

}  // namespace host::sandbox
