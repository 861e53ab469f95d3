// app_identity.cpp - host side: files hashed with SHA-256 (libmd, the BSD digests: a small
// library, where OpenSSL's libcrypto cost every start of velkar about 1.5 ms to map and set up),
// read through InputFile.
#include "host/program/app_identity.h"

#include <sha2.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "host/platform/input_file.h"

namespace host {

namespace {

// Hashes an app's files and compares the result with what a snapshot recorded. IdentifyApp runs
// Identify on the module and then on the other files of the folder, stopping at the first that
// cannot be read. SnapshotMismatch works on those identities alone and reads no file, so
// IdentifyApp has to succeed first.
bool Identify(const std::string& path, const std::string& name, uint64_t cap, FileIdentity* out,
              std::string* error) {
    std::optional<InputFile> file = InputFile::Open(path, cap, "the app file", error);
    if (!file) return false;
    SHA2_CTX ctx;
    SHA256Init(&ctx);
    std::vector<unsigned char> buffer(1 << 20);
    // Hashing in pieces keeps memory at 1 MiB whatever the file's size: 2.5 MiB takes three
    // rounds, the last of half a buffer. An empty file takes none and gets the digest of no input.
    for (uint64_t at = 0; at < file->size();) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), file->size() - at));
        if (!file->readAt(at, buffer.data(), n)) {
            if (error) *error = "velkar: cannot read " + path + " to hash it";
            return false;
        }
        SHA256Update(&ctx, buffer.data(), n);
        at += n;
    }
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256Final(digest, &ctx);
    static const char kHex[] = "0123456789abcdef";
    // out is first touched here, after the whole file was read, so a failed read leaves it as it
    // was.
    out->sha256.clear();
    for (uint8_t byte : digest) {
        // High half first: the byte 0xA7 becomes "a7".
        out->sha256 += kHex[byte >> 4];
        out->sha256 += kHex[byte & 15];
    }
    out->name = name;
    out->size = file->size();
    return true;
}

}  // namespace

bool IdentifyApp(const AppFolder& app, FileIdentity* module, std::vector<FileIdentity>* files,
                 std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Resolved so that the walk below knows the module again even when app.dir and modulePath
    // spell its place differently.
    fs::path modulePath = fs::weakly_canonical(app.modulePath, ec);
    if (!Identify(app.modulePath, fs::path(app.modulePath).filename().string(), kMaxModuleBytes,
                  module, error))
        return false;
    files->clear();
    // ec belongs to the walk itself: an error ends the loop and is told apart from a normal end
    // after it.
    for (auto it = fs::recursive_directory_iterator(app.dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // Separate from ec, so that trouble with one entry's type does not end the walk.
        std::error_code fileEc;
        // is_regular_file follows links, so a link to a file has to be ruled out by itself.
        if (!it->is_regular_file(fileEc) || it->is_symlink(fileEc)) continue;
        if (fs::weakly_canonical(it->path(), fileEc) == modulePath) continue;
        FileIdentity f;
        std::string name = fs::relative(it->path(), app.dir, fileEc).generic_string();
        if (!Identify(it->path().string(), name, kMaxIdentifiedBytes, &f, error)) return false;
        files->push_back(std::move(f));
    }
    if (ec) {
        if (error) *error = "velkar: cannot list the app folder " + app.dir + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting makes the list the same for the same folder.
    std::sort(files->begin(), files->end(),
              [](const FileIdentity& a, const FileIdentity& b) { return a.name < b.name; });
    return true;
}

// The first difference found is the one told: the module, then recorded files in the snapshot's
// order, then new files. With a and b recorded and a and c present, the line names b, not c.
std::string SnapshotMismatch(const Snapshot& snapshot, const FileIdentity& module,
                             const std::vector<FileIdentity>& files, const std::string& source) {
    if (snapshot.module.size != module.size || snapshot.module.sha256 != module.sha256)
        return "velkar: " + source +
               " was taken with another build of the module: " + DescribeIdentity(snapshot.module) +
               ", not this " + DescribeIdentity(module);
    for (const FileIdentity& then : snapshot.files) {
        auto now = std::find_if(files.begin(), files.end(),
                                [&](const FileIdentity& f) { return f.name == then.name; });
        if (now == files.end())
            return "velkar: " + source + " was taken with " + DescribeIdentity(then) +
                   " in the app folder, which has none now";
        if (*now != then)
            return "velkar: " + source + " was taken with " + DescribeIdentity(then) +
                   ", not this " + DescribeIdentity(*now);
    }
    for (const FileIdentity& now : files) {
        bool known = std::any_of(snapshot.files.begin(), snapshot.files.end(),
                                 [&](const FileIdentity& f) { return f.name == now.name; });
        if (!known)
            return "velkar: " + source + " was taken without " + now.name +
                   ", which the app folder has now";
    }
    return "";
}

}  // namespace host
