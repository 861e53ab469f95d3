// output_file.h - host side: the one way the host writes a file of its own (pictures, captures,
// the recording, traces, the log, reports): under its name complete, or not there at all.
//
// A name that is absent, a regular file or a symbolic link is written under a hidden temporary
// name in the same folder (".NAME.velkar-XXXXXX") and renamed into place by commit(): a failed,
// abandoned or interrupted write leaves what was there before (or nothing), never part of a
// file, and a link at the name is replaced, never followed. "-" (standard output) and a file
// that exists and is not a regular one (/dev/null, /dev/full, a terminal, a FIFO, /dev/stdout,
// /dev/fd/N) are written in place and never renamed over (a FIFO's reader has 3 s to open it).
// Every write and the close are checked.
// While a temporary exists it is listed in a fixed table that a signal handler may empty
// (RemoveUnfinishedOutputs), so that a run ended at once leaves no temporary behind.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace host {

class OutputFile {
  public:
    // Opens path for writing. what names the file in errors ("the GL trace"; empty: the path
    // alone). Nothing and a one-line error ("velkar: cannot write the GL trace x: why") when the
    // file cannot be made: its folder missing or not writable, the name a folder, ...
    static std::optional<OutputFile> Open(const std::string& path, const std::string& what,
                                          std::string* error);
    // dir/STEM-N.EXT for the smallest N >= 1 that no file has and no output of this process is
    // writing (the folder is made if missing). Committed under a name still free then: when
    // another process took the number meanwhile, the next free one (path() tells which).
    static std::optional<OutputFile> OpenNumbered(const std::string& dir, const std::string& stem,
                                                  const std::string& extension,
                                                  const std::string& what, std::string* error);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;  // abandons what this one was writing
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();  // abandon() unless committed

    // The name the file has when complete.
    const std::string& path() const { return path_; }
    // Written in place ("-" or a file that is not regular): nothing is renamed.
    bool inPlace() const { return temporary_.empty(); }
    // The descriptor written to (the temporary's, or the file's itself); -1 once closed.
    int fd() const { return fd_; }
    // A stdio stream on the file, made on first use and closed by commit(); standard output
    // itself for "-".
    FILE* stream();
    // All of data, or false (and every later write false too): the first failure is kept.
    bool write(const void* data, size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // A failure seen so far: a write, or the stream's error flag.
    bool failed() const;
    // Flushes and closes the file and renames it into place. False and one line naming the
    // file when any write, the flush, the close or the rename failed; the temporary is then
    // removed and the name keeps what it had.
    bool commit(std::string* error);
    // Removes the temporary (nothing for a file written in place); the name keeps what it had.
    void abandon();

  private:
    OutputFile() = default;
    bool openAt(const std::string& path, const std::string& what, std::string* error);
    void closeQuietly();
    void forget();  // leaves the table

    std::string path_, label_, what_, temporary_;  // label_: what names it ("the log")
    int fd_ = -1;
    FILE* stream_ = nullptr;
    bool ownsFd_ = true;   // false for "-": standard output stays open
    bool numbered_ = false;
    std::string numberedDir_, numberedStem_, numberedExtension_;
    int errno_ = 0;        // the first write's failure
    bool writeFailed_ = false;
    int slot_ = -1;        // in the table of temporaries
};

// data written to path as one OutputFile (what names it in errors): complete under its name, or
// the name keeps what it had. False and one line naming the file.
bool WriteOutputFile(const std::string& path, const std::string& what, const std::string& data,
                     std::string* error);

// Whether name (a path) is the final name of an output this process is writing now.
bool OutputInProgress(const std::string& path);

// For a signal handler (async-signal-safe): removes the temporary of every output in progress
// and, when messageFd >= 0, writes "velkar: removed the unfinished FILE" there for each one
// removed. Answers how many were.
int RemoveUnfinishedOutputs(int messageFd);

}  // namespace host
