// How a payload travels in a request body: bytes as they are, everything else as JSON text in
// which maps, byte arrays and objects that know their own bridge form are rewritten on the way.
//
// A body is only ever a text or a byte array made here with the engine's own constructor, never
// the page's object itself: page code can make any object pass for a byte buffer (a Blob given
// a byte buffer's prototype, or a replaced Uint8Array), and a Blob body sent with the invoke key
// would reach the shell's request-body reader, which crashes the program on one.
(function () {
  'use strict';
  const stringify = JSON.stringify;
  const isView = ArrayBuffer.isView;
  const Bytes = Uint8Array;

  // Whatever `value` really is, the result is a true Uint8Array: a view of a true byte buffer,
  // or, for anything else, a new array built from it as from an array-like object.
  function bytes(value) {
    if (isView(value)) return new Bytes(value.buffer, value.byteOffset, value.byteLength);
    return new Bytes(value);
  }

  return function (payload) {
    if (payload instanceof ArrayBuffer || isView(payload)) {
      return { contentType: 'application/octet-stream', data: bytes(payload) };
    }
    if (Array.isArray(payload)) {
      // A request body cannot be an Array (fetch would send its comma-joined text), so the
      // array's byte values are sent as the bytes they name.
      return { contentType: 'application/octet-stream', data: new Bytes(payload) };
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
