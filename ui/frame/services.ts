// Outside service addresses, built from the one host table in config/ that the
// program's allow-lists read too, so a host can never differ between the two.
import services from '../../config/services.json' with { type: 'json' };

type ServiceTable = typeof services;
export type ServiceName = {
  [K in keyof ServiceTable]: ServiceTable[K] extends { host: string } ? K : never;
}[keyof ServiceTable];

// The browser-test build points every outside host at the fake-services server
// under this same-origin folder, so a test page never leaves the machine.
export const fakeHostsPrefix = '/fake-hosts/';
const useFakeHosts = import.meta.env.MODE === 'fake-services';

export function serviceHost(name: ServiceName): string {
  return services[name].host;
}

// "https://host" of a service, or "" when its host is not known.
export function serviceOrigin(name: ServiceName): string {
  const host = serviceHost(name);
  if (!host) return '';
  return useFakeHosts ? `${fakeHostsPrefix}${host}` : `https://${host}`;
}

// Absolute address of a path on a service, its base path ("/2.0", "/api")
// included; "" when the service's host is not known.
export function serviceUrl(name: ServiceName, path = ''): string {
  const origin = serviceOrigin(name);
  if (!origin) return '';
  const base = (services[name] as { base?: string }).base ?? '';
  return origin + base + path;
}
