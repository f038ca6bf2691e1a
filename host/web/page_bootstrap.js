// Runs in every window before the page's own scripts: publishes the window's label
// and platform information, connects the bridge, and makes fetch() work for the
// program's own schemes (Chromium 102 refuses fetch() on custom schemes, while
// XMLHttpRequest works).
(function () {
  'use strict';
  var globals = __VANDREL_GLOBALS__;
  var os = Object.freeze(__VANDREL_OS__);

  var nativeFetch = window.fetch;
  window.fetch = function (input, init) {
    var url = typeof input === 'string' ? input : input && input.url ? input.url : String(input);
    var target;
    try {
      target = new URL(url, location.href);
    } catch (e) {
      return nativeFetch.apply(this, arguments);
    }
    if (target.protocol !== 'app:' && target.protocol !== 'asset:') {
      return nativeFetch.apply(this, arguments);
    }
    return new Promise(function (resolve, reject) {
      var xhr = new XMLHttpRequest();
      xhr.open((init && init.method) || 'GET', target.href);
      xhr.responseType = 'arraybuffer';
      xhr.onload = function () {
        var type = xhr.getResponseHeader('Content-Type') || '';
        resolve(new Response(xhr.response, { status: xhr.status || 200, headers: { 'Content-Type': type } }));
      };
      xhr.onerror = function () {
        reject(new TypeError('Failed to fetch ' + target.href));
      };
      xhr.send();
    });
  };

  var bridge = new Promise(function (resolve) {
    var tries = 0;
    function connect() {
      if (window.qt && window.qt.webChannelTransport) {
        new QWebChannel(window.qt.webChannelTransport, function (channel) {
          resolve(channel.objects.bridge);
        });
      } else if (tries++ < 2000) {
        setTimeout(connect, 5);
      }
    }
    connect();
  });

  Object.defineProperty(window, '__vandrel', {
    value: Object.freeze({ label: globals.label, dataDir: globals.dataDir, os: os, bridge: bridge }),
    writable: false,
    configurable: false,
  });
})();
