// A ShipComponent for tests: every field filled, the test's own values on top.
import type { ShipComponent } from './componentsClient';

export function testComponent(fields: Partial<ShipComponent>): ShipComponent {
  return {
    id: 1,
    name: `Component ${fields.id ?? 1}`,
    manufacturer: 'Unknown manufacturer',
    section: 'Ship Components',
    category: 'Component',
    size: '1',
    gameVersion: 'Unknown',
    purchaseLocations: [],
    ...fields,
  };
}
