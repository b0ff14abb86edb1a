// The first screen as markup, made when the page is built: App's first render
// with nothing stored (the frame and the home cards with their fixed lines).
// The page document carries it, so the window paints it before the script has
// run; mountApp then puts App in its place.
import { renderToString } from 'react-dom/server';
import { App } from './App';

export function firstScreenMarkup(): string {
  // React leads with resource hints (the footer picture's preload): they are
  // for a streamed document, not for markup inside the root.
  return renderToString(<App />).replace(/^(?:<link [^>]*\/>)+/, '');
}
