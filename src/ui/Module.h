// The instance handle of the module that holds our window classes and resources.
//
// The DLL entry point sets it once; until then it is the handle of the executable, which is
// what test programs that link the toolkit statically want.
#pragma once
#include <windows.h>

namespace rq {

HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE instance);

}  // namespace rq
