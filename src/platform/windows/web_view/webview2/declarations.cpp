// Compiles every web view declaration, and with it every slot check, whether or not the shell
// includes that header yet.
#include "platform/windows/web_view/webview2/interfaces.h"
