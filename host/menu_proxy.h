// menu_proxy.h - host side: the menu control as the module gets it.
//
// Shell_CreateInstance(ClsMenuCtl) has the menu control (menu_control.cpp, through
// CreateMenuControl of menu_host.h) make the real control and hands the module a host object
// that forwards every operation to it. The host thus counts the module's references like those
// of any other platform object, and gives the real control back when the last one goes.
#pragma once

#include "host/session.h"

namespace host {

int CreateMenuProxy(Session::Impl& session, void** out);

}  // namespace host
