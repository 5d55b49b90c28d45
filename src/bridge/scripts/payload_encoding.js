// How a payload travels in a request body: bytes as they are, everything else as JSON text in
// which maps, byte arrays and objects that know their own bridge form are rewritten on the way.
(function () {
  'use strict';
  const stringify = JSON.stringify;
  return function (payload) {
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload)) {
      return { contentType: 'application/octet-stream', data: payload };
    }
    if (Array.isArray(payload)) {
      // A request body cannot be an Array (fetch would send its comma-joined text), so the
      // array's byte values are sent as the bytes they name.
      return { contentType: 'application/octet-stream', data: new Uint8Array(payload) };
    }
    const data = stringify(payload, function (key, value) {
      if (value instanceof Map) return Object.fromEntries(value.entries());
      if (value instanceof Uint8Array) return Array.from(value);
      if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
      if (value !== null && typeof value === 'object' && '__BRIDGE_TO_IPC_KEY__' in value) {
        return value.__BRIDGE_TO_IPC_KEY__();
      }
      return value;
    });
    return { contentType: 'application/json', data: data };
  };
})()
