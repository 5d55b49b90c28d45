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
  const isArray = Array.isArray;
  const keysOf = Object.keys;
  const prototypeOf = Object.getPrototypeOf;
  const ownProperty = Object.getOwnPropertyDescriptor;
  const hasOwn = Object.hasOwn;
  const ArrayPrototype = Array.prototype;
  const ObjectPrototype = Object.prototype;
  const Bytes = Uint8Array;
  // Deeper than this a value is left to the rewriting encoder, which also meets any cycle.
  const plainDepth = 64;

  // Whatever `value` really is, the result is a true Uint8Array: a view of a true byte buffer,
  // or, for anything else, a new array built from it as from an array-like object.
  function bytes(value) {
    if (isView(value)) return new Bytes(value.buffer, value.byteOffset, value.byteLength);
    return new Bytes(value);
  }

  // Whether `value` is made only of primitives, arrays and plain objects with nothing to
  // rewrite and no toJSON, so that JSON.stringify writes it the same without the rewriting
  // replacer. The replacer is a call per value written: an image's million pixel values take
  // several times longer with it. Objects whose properties have getters are left to the
  // replacer, so that no getter runs twice; array elements are read once here and once when
  // written.
  function plain(value, depth) {
    if (value === null || typeof value !== 'object') return true;
    if (depth === plainDepth || 'toJSON' in value || '__BRIDGE_TO_IPC_KEY__' in value) return false;
    if (isArray(value)) {
      if (prototypeOf(value) !== ArrayPrototype) return false;
      for (let i = 0; i < value.length; ++i) {
        const element = value[i];
        if (element !== null && typeof element === 'object' && !plain(element, depth + 1)) {
          return false;
        }
      }
      return true;
    }
    const prototype = prototypeOf(value);
    if (prototype !== ObjectPrototype && prototype !== null) return false;
    const keys = keysOf(value);
    for (let i = 0; i < keys.length; ++i) {
      const property = ownProperty(value, keys[i]);
      if (property === undefined || !hasOwn(property, 'value')) return false;
      const member = property.value;
      if (member !== null && typeof member === 'object' && !plain(member, depth + 1)) return false;
    }
    return true;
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
    // Nothing JSON can write (no payload, a function) goes as an empty object. A JSON body is
    // thus never empty, and the shell takes an empty one for a body the engine lost.
    if (plain(payload, 0)) {
      const text = stringify(payload);
      return { contentType: 'application/json', data: text === undefined ? '{}' : text };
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
    return { contentType: 'application/json', data: data === undefined ? '{}' : data };
  };
})()
