import { fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { firstScreenMarkup } from './firstScreen';
import { heroPicturePath } from './StatusHero';

afterEach(() => {
  document.body.innerHTML = '';
  localStorage.clear();
  vi.resetModules(); // each test loads the page's script afresh
});

// The page document as built: the first screen in a marked root.
function firstScreenDocument(): HTMLElement {
  const root = document.createElement('div');
  root.id = 'root';
  root.setAttribute('data-first-screen', '');
  root.innerHTML = firstScreenMarkup();
  document.body.append(root);
  return root;
}

// The tree that markup makes, as the window shows it: the server render's text
// separators and the hero's picture (set on the element, never in markup) left
// aside. Attribute order does not count.
function shown(html: string): Node {
  const copy = document.createElement('div');
  copy.innerHTML = html;
  const walker = document.createTreeWalker(copy, NodeFilter.SHOW_COMMENT);
  const comments: Node[] = [];
  while (walker.nextNode()) comments.push(walker.currentNode);
  for (const comment of comments) comment.parentNode?.removeChild(comment);
  for (const styled of copy.querySelectorAll('[style]')) styled.removeAttribute('style');
  copy.normalize();
  return copy;
}

describe('the first screen', () => {
  it("is App's first render with nothing stored, and App takes its place at load", async () => {
    const markup = firstScreenMarkup();
    expect(markup.startsWith('<div class="app-shell" data-view="home">')).toBe(true);
    const root = firstScreenDocument();
    const firstCard = root.querySelector('.category-card');

    await import('./main');

    expect(root.querySelectorAll('.app-shell')).toHaveLength(1);
    expect(root.hasAttribute('data-first-screen')).toBe(false);
    expect(root.querySelector('.category-card')).not.toBe(firstCard);
    expect(shown(root.innerHTML).isEqualNode(shown(markup))).toBe(true);
    const hero = root.querySelector<HTMLElement>('.status-hero');
    expect(hero?.style.backgroundImage).toContain('var(--hero-shade)');
    expect(hero?.style.backgroundImage).toContain(heroPicturePath);
  });

  it('hands a click on the first screen, made before the script ran, to App', async () => {
    const root = firstScreenDocument();
    const { keepFirstScreenClicks } = await import('./firstScreenClicks'); // as the entry does
    keepFirstScreenClicks(root);
    fireEvent.click(within(root).getByRole('button', { name: 'Ships' }));
    expect(root.querySelector('.app-shell')?.getAttribute('data-view')).toBe('home');

    await import('./main');

    expect(root.querySelector('.app-shell')?.getAttribute('data-view')).toBe('ships');
    // and clicks after that are App's own
    fireEvent.click(screen.getByRole('button', { name: 'Home' }));
    expect(root.querySelector('.app-shell')?.getAttribute('data-view')).toBe('home');
  });
});
