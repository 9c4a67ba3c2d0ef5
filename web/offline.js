// The page's own service worker, sw.js, which keeps the page's files for a game without a network.
// It is started once the page has everything it loads, so that its own loads and start-up do not
// hold up the game's, whether the game started or not. A visit is also when a new build is looked
// for, at once rather than when the browser would. Where the page may have no worker (a frame
// sandboxed without allow-same-origin, where even asking for one throws), it plays without.
function register() {
  try {
    navigator.serviceWorker?.register('sw.js')
      .then((registration) => registration.update())
      .catch(() => {});
  } catch {
    // No worker here: the game is played online only.
  }
}

// The page's script may run after the page has loaded, once its first screen is painted.
export function keepForOffline() {
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register);
}
