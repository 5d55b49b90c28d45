// The page-side sender: carries one bridge message to the shell and hands the reply to
// runCallback. It posts to the "ipc" protocol endpoint first; once a request there has failed in
// this document (a content-security policy may block it), this document posts every later
// message through window.ipc instead, and the shell answers those with evaluated scripts.
(function () {
  'use strict';
  const invokeKey = __TEMPLATE_invokeKey__;
  const encodePayload = __TEMPLATE_payloadEncoding__;
  const bridge = window.__BRIDGE_INTERNALS__;
  let protocolFailed = false;

  // Resolves to [callback id to call, reply value].
  function readReply(response, callback, error) {
    const target = response.headers.get('Bridge-Response') === 'ok' ? callback : error;
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0];
    let body;
    if (contentType === 'application/json') body = response.json();
    else if (contentType === 'text/plain') body = response.text();
    else body = response.arrayBuffer();
    return body.then(function (value) { return [target, value]; });
  }

  function sendToProtocol(message) {
    const encoded = encodePayload(message.payload);
    const headers = new Headers((message.options && message.options.headers) || {});
    headers.set('Content-Type', encoded.contentType);
    headers.set('Bridge-Callback', String(message.callback));
    headers.set('Bridge-Error', String(message.error));
    headers.set('Bridge-Invoke-Key', invokeKey);
    fetch(bridge.convertFileSrc(message.cmd, 'ipc'), {
      method: 'POST',
      body: encoded.data,
      headers: headers,
    })
      .then(function (response) { return readReply(response, message.callback, message.error); })
      .then(
        function (reply) { bridge.runCallback(reply[0], reply[1]); },
        function (failure) {
          // Several requests may be in flight when the endpoint becomes unreachable; say so once.
          if (!protocolFailed) {
            console.warn(
              'IPC custom protocol failed, Bridge will now use the postMessage interface instead',
              failure);
            protocolFailed = true;
          }
          send(message);
        });
  }

  function sendToPostedMessages(message) {
    const encoded = encodePayload({
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      options: Object.assign({}, message.options, { customProtocolIpcBlocked: protocolFailed }),
      payload: message.payload,
      __BRIDGE_INVOKE_KEY__: invokeKey,
    });
    window.ipc.postMessage(encoded.data);
  }

  function send(message) {
    if (protocolFailed) sendToPostedMessages(message);
    else sendToProtocol(message);
  }

  Object.defineProperty(bridge, 'postMessage', { value: send });
})();
