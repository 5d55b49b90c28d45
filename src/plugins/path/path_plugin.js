// The separator and list delimiter of the paths that the path commands speak.
'use strict';
Object.defineProperty(window.__BRIDGE_INTERNALS__.plugins, 'path', {
  value: { sep: __TEMPLATE_sep__, delimiter: __TEMPLATE_delimiter__ },
});
