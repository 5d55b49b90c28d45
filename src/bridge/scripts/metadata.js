// Tells page code which window and web view it runs in.
(function () {
  'use strict';
  Object.defineProperty(window.__BRIDGE_INTERNALS__, 'metadata', {
    value: {
      currentWindow: { label: __TEMPLATE_windowLabel__ },
      currentWebview: { label: __TEMPLATE_webviewLabel__ },
    },
  });
})();
