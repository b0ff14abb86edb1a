import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';
import { patience } from './patience';

// Testing Library cleans up by itself only where test globals are on.
afterEach(() => cleanup());

// One generous wait for waitFor and findBy… (vi.waitFor has no setting: tests
// wait with waitPatiently).
configure({ asyncUtilTimeout: patience.unitWaitMs });
