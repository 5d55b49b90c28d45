// Links with target "_blank" open outside the window through the shell's open command, the
// same way for the hosted page's own links as for foreign ones.
'use strict';

function invoke(command, args = {}, options) {
  return window.__BRIDGE_INTERNALS__.invoke(command, args, options);
}

const openablePrefixes = ['http://', 'https://', 'mailto:', 'tel:'];

function isOpenable(link) {
  const href = link.href;
  return typeof href === 'string' && href !== '' &&
         openablePrefixes.some(function (prefix) { return href.startsWith(prefix); }) &&
         link.getAttribute('target') === '_blank';
}

function onClick(event) {
  for (let element = event.target; element; element = element.parentElement) {
    if (typeof element.matches !== 'function' || !element.matches('a')) continue;
    if (isOpenable(element)) {
      invoke('plugin:shell|open', { path: element.href });
      event.preventDefault();
    }
    break;
  }
}

function install() {
  const body = document.querySelector('body');
  if (body) body.addEventListener('click', onClick);
}

if (document.readyState === 'complete' || document.readyState === 'interactive') {
  install();
} else {
  window.addEventListener('DOMContentLoaded', install, true);
}
