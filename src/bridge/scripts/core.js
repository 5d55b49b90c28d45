// Calls into the shell: invoke, the callback registry through which every reply and event
// reaches page code, and the addresses of the shell's protocols.
(function () {
  'use strict';
  const osName = __TEMPLATE_osName__;
  const protocolScheme = __TEMPLATE_protocolScheme__;
  const bridge = window.__BRIDGE_INTERNALS__;

  function define(name, value) {
    Object.defineProperty(bridge, name, { value: value });
  }

  // Engines that cannot host new schemes serve each protocol under a host of their own.
  define('convertFileSrc', function (filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath);
    return osName === 'windows' || osName === 'android'
      ? protocolScheme + '://' + protocol + '.localhost/' + path
      : protocol + '://localhost/' + path;
  });

  const callbacks = new Map();
  // Every id is drawn into the same buffer: a call makes two, and each would allocate one.
  const idBuffer = new Uint32Array(1);

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // Ids are random and not checked for collisions: a new registration replaces an old one.
  function transformCallback(callback, once) {
    const id = window.crypto.getRandomValues(idBuffer)[0];
    callbacks.set(id, function (data) {
      if (once) unregisterCallback(id);
      return callback && callback(data);
    });
    return id;
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn('[Bridge] Couldn\'t find callback id ' + id + '. This happens when the app ' +
                   'is reloaded while a native asynchronous operation is still running.');
    }
  }

  define('transformCallback', transformCallback);
  define('unregisterCallback', unregisterCallback);
  define('runCallback', runCallback);
  define('callbacks', callbacks);

  const waitingActions = [];
  let waitingForIpc = false;

  function invoke(cmd, payload = {}, options) {
    return new Promise(function (resolve, reject) {
      const callback = transformCallback(function (data) {
        resolve(data);
        unregisterCallback(error);
      }, true);
      const error = transformCallback(function (data) {
        reject(data);
        unregisterCallback(callback);
      }, true);
      const action = function () {
        try {
          bridge.ipc({ cmd, callback, error, payload, options });
        } catch (failure) {
          // A message that could not even be sent gets no reply: settle the call here.
          unregisterCallback(callback);
          unregisterCallback(error);
          reject(failure);
        }
      };
      if (bridge.ipc) {
        action();
        return;
      }
      waitingActions.push(action);
      if (waitingForIpc) return;
      waitingForIpc = true;
      const timer = setInterval(function () {
        if (!bridge.ipc) return;
        clearInterval(timer);
        for (const queued of waitingActions.splice(0)) queued();
      }, 50);
    });
  }

  define('invoke', invoke);
})();
