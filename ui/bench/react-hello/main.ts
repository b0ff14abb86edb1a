// React and nothing else, drawing the bare window's page: what any React page
// costs in the web engine, for bench/startup.sh --pages.
import { createElement as h } from 'react';
import { createRoot } from 'react-dom/client';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    h('div', null, h('h1', { style: { background: '#1e3a5c', padding: 24 } }, 'Bare web view'), h('p', null, 'Painted.')),
  );
}
