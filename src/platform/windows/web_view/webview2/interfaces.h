#pragma once

// Every web view interface, enumeration and structure the shell uses.

#include "platform/windows/web_view/webview2/controller.h"
#include "platform/windows/web_view/webview2/environment.h"
#include "platform/windows/web_view/webview2/event_args.h"
#include "platform/windows/web_view/webview2/handlers.h"
#include "platform/windows/web_view/webview2/settings.h"
#include "platform/windows/web_view/webview2/types.h"
#include "platform/windows/web_view/webview2/web_resource.h"
#include "platform/windows/web_view/webview2/webview.h"
