import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { LoadMoreButton } from './LoadMoreButton';

describe('LoadMoreButton', () => {
  it('loads more on click, and is busy and disabled while loading', () => {
    const onClick = vi.fn();
    const { rerender, container } = render(<LoadMoreButton onClick={onClick} />);
    fireEvent.click(screen.getByRole('button', { name: 'Load more' }));
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(container.querySelector('.load-more .spin')).toBeNull();
    rerender(<LoadMoreButton onClick={onClick} isLoading />);
    const busy = screen.getByRole('button', { name: 'Loading...' }) as HTMLButtonElement;
    expect(busy.disabled).toBe(true);
    expect(container.querySelector('.load-more .spin')).toBeTruthy();
  });
});
