import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DialogFrame } from './DialogFrame';

function frame(onClose: () => void) {
  return (
    <DialogFrame caption="Aegis Dynamics" title="Gladius" closeLabel="Close ship details" onClose={onClose} titleId="ship-dialog-title">
      <p>Light fighter</p>
    </DialogFrame>
  );
}

describe('DialogFrame', () => {
  it('draws the detail dialog classes, named by its title', () => {
    const { container } = render(frame(vi.fn()));
    const dialog = screen.getByRole('dialog', { name: 'Gladius' });
    expect(dialog.className).toBe('ship-dialog');
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.parentElement?.className).toBe('ship-dialog-backdrop');
    expect(dialog.parentElement?.getAttribute('role')).toBe('presentation');
    expect(container.querySelector('.ship-dialog__header .eyebrow')?.textContent).toBe('Aegis Dynamics');
    expect(container.querySelector('#ship-dialog-title')?.textContent).toBe('Gladius');
  });

  it('closes on a press starting on the backdrop only, calling the newest close, and stops listening once closed', () => {
    const first = vi.fn();
    const newest = vi.fn();
    const { container, rerender, unmount } = render(frame(first));
    rerender(frame(newest));
    const backdrop = container.querySelector('.ship-dialog-backdrop')!;
    fireEvent.mouseDown(screen.getByText('Light fighter'));
    fireEvent.mouseUp(backdrop);
    fireEvent.click(backdrop);
    expect(newest).not.toHaveBeenCalled();
    fireEvent.mouseDown(backdrop);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(newest).toHaveBeenCalledTimes(2);
    unmount();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(newest).toHaveBeenCalledTimes(2);
    expect(first).not.toHaveBeenCalled();
  });
});
