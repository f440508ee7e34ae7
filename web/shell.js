// The page around the game: its command line from the address, the canvas, the splash's
// picture until the game draws, the sound's start on the first touch, full screen on request.
// game.js reads the Module set up here.
"use strict";
(function () {
  var status = document.getElementById("status");
  var canvas = document.getElementById("canvas");
  var splash = document.getElementById("splash");

  // ?seed=3&autoplay=perfect&headless -> --seed 3 --autoplay perfect --headless
  var args = [];
  new URLSearchParams(location.search).forEach(function (value, key) {
    args.push("--" + key);
    if (value !== "") args.push(value);
  });

  var lines = [];
  window.Module = {
    canvas: canvas,
    arguments: args,
    // Kept for tests and for a player's bug report; the console shows them too.
    print: function (text) { lines.push(text); console.log(text); },
    printErr: function (text) { lines.push(text); console.warn(text); },
    tsubaroLines: lines,
    setStatus: function (text) {
      status.textContent = text;
      status.style.display = text ? "flex" : "none";
    },
    onRuntimeInitialized: function () { Module.setStatus(""); },
    // The game's first frame is the same splash: the picture goes, the game goes on from it.
    onTsubaroFirstFrame: function () { if (splash.parentNode) splash.parentNode.removeChild(splash); },
    // The service that serves the page gives its settings beside it (service.json: its root as
    // this page's origin sees it, and the cipher's keys every player gets): the game then asks
    // that service, through the same origin. A page served without one plays offline.
    preRun: [function () {
      Module.addRunDependency("service.json");
      var done = function () { Module.removeRunDependency("service.json"); };
      fetch("service.json", { cache: "no-store" })
        .then(function (r) { return r.ok ? r.text() : null; })
        .then(function (text) {
          if (text) {
            Module.FS.mkdirTree("/run");
            Module.FS.writeFile("/run/service.json", text);
            args.push("--online", "/run/service.json");
          }
          done();
        }, done);
    }],
    onAbort: function (what) { Module.setStatus("The game stopped: " + what); },
  };

  // The sound starts on the first touch. SDL's own start listens for a touch's start, which
  // browsers do not count as the player's go-ahead (its end, a click or a key they do): so the
  // page asks again at each of those until the context runs.
  var sounding = ["touchend", "pointerup", "click", "keydown"];
  function startSound() {
    var context = Module.SDL2 && Module.SDL2.audioContext;
    if (!context) return;
    if (context.state === "running") {
      sounding.forEach(function (type) { window.removeEventListener(type, startSound, true); });
    } else if (context.state === "suspended") {
      context.resume().then(startSound, function () {});
    }
  }
  sounding.forEach(function (type) { window.addEventListener(type, startSound, true); });

  // A long press is the finger held down, never the browser's menu.
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });

  document.getElementById("full").addEventListener("click", function () {
    var root = document.documentElement;
    var ask = root.requestFullscreen || root.webkitRequestFullscreen;
    if (ask) {
      var asked = ask.call(root);
      // Phones held upright stay upright where the browser lets a page say so.
      if (asked && asked.then && screen.orientation && screen.orientation.lock)
        asked.then(function () { return screen.orientation.lock("portrait"); }).catch(function () {});
    }
    canvas.focus();
  });
})();
