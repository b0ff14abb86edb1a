import { renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, removeFakeBridge } from '../test/fakeBridge';
import { useNotificationClicks } from './notificationClicks';

afterEach(() => removeFakeBridge());

describe('useNotificationClicks', () => {
  it('opens the view a clicked notification names, and nothing for any other payload', async () => {
    const bridge = installFakeBridge();
    const openView = vi.fn();
    const { unmount } = renderHook(() => useNotificationClicks(openView));
    await waitFor(() => expect(bridge.listening('notification-activated')).toBe(true));
    for (const payload of [{ view: 'patch-notes' }, null, { view: 'bogus' }, { view: 3 }, 'news', { view: 'status' }]) {
      bridge.emit('notification-activated', payload);
    }
    expect(openView.mock.calls).toEqual([['patch-notes'], ['status']]);
    unmount();
    expect(bridge.listening('notification-activated')).toBe(false);
  });
});
