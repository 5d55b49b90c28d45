#pragma once

// Every web view interface, enumeration and structure the shell uses.

#include "platform/windows/webview2/controller.h"
#include "platform/windows/webview2/environment.h"
#include "platform/windows/webview2/event_args.h"
#include "platform/windows/webview2/handlers.h"
#include "platform/windows/webview2/settings.h"
#include "platform/windows/webview2/types.h"
#include "platform/windows/webview2/web_resource.h"
#include "platform/windows/webview2/webview.h"
