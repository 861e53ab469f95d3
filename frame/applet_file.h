// applet_file.h - module side: one of the applet's own files, opened for reading through a file
// manager made for it alone.
//
// The image readers of the cube and the skybox open each file this way and give back the file,
// then its file manager, when they are done with it.
#pragma once

#include "platform.h"

struct AppletFile {
    FileMgr* fileMgr;
    File* file;
};

// Open name for reading. False, with nothing held, when there is no shell or the file manager
// or the file cannot be had.
inline bool OpenAppletFile(Shell* shell, const char* name, AppletFile* out) {
    out->fileMgr = nullptr;
    out->file = nullptr;
    void* object = nullptr;
    if (!shell || Shell_CreateInstance(shell, ClsFileMgr, &object) != StatusSuccess || !object)
        return false;
    FileMgr* fileMgr = static_cast<FileMgr*>(object);
    File* file = FileMgr_OpenFile(fileMgr, name, FileModeRead);
    if (!file) {
        Object_Release(fileMgr);
        return false;
    }
    out->fileMgr = fileMgr;
    out->file = file;
    return true;
}

// Give back the file, then its file manager.
inline void CloseAppletFile(AppletFile* opened) {
    Object_Release(opened->file);
    Object_Release(opened->fileMgr);
    opened->file = nullptr;
    opened->fileMgr = nullptr;
}
