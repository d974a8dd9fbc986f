// What the page keeps in the browser: settings and the history of typed
// lines from one visit to the next (localStorage), and a word for the tab
// (sessionStorage). A frame of another site may be refused the browser's
// storage; the page then keeps them only while it is open.
'use strict';

function keptIn(area) {
  try {
    const storage = self[area];
    storage.getItem('basic.language');  // a refusal may show only here
    return storage;
  } catch {
    const values = new Map();
    return {
      getItem: (key) => (values.has(key) ? values.get(key) : null),
      setItem: (key, value) => values.set(key, String(value)),
      removeItem: (key) => values.delete(key),
    };
  }
}

const kept = keptIn('localStorage');
const keptInTab = keptIn('sessionStorage');
