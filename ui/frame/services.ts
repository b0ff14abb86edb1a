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

function originOf(host: string): string {
  if (!host) return '';
  return useFakeHosts ? `${fakeHostsPrefix}${host}` : `https://${host}`;
}

// "https://host" of a service, or "" when its host is not known; in the
// browser-test build the fake-services folder of the host.
export function serviceOrigin(name: ServiceName): string {
  return originOf(serviceHost(name));
}

// Absolute address of a path on a service, its base path ("/2.0", "/api")
// included; "" when the service's host is not known.
export function serviceUrl(name: ServiceName, path = ''): string {
  const origin = serviceOrigin(name);
  if (!origin) return '';
  const base = (services[name] as { base?: string }).base ?? '';
  return origin + base + path;
}

// "https://host" of a service in every build, "" when its host is not known:
// the base to resolve relative links of its pages and records against
// (serviceUrl is a same-origin path in the browser-test build).
export function serviceRoot(name: ServiceName): string {
  const host = serviceHost(name);
  return host ? `https://${host}` : '';
}

// Hosts outside a service's own domain that serve its pictures (a listing's
// photos on a CDN, say); none for a service that lists none.
export function servicePictureHosts(name: ServiceName): readonly string[] {
  return (services[name] as { pictureHosts?: readonly string[] }).pictureHosts ?? [];
}

export type MultiHostServiceName = {
  [K in keyof ServiceTable]: ServiceTable[K] extends { hosts: readonly string[] } ? K : never;
}[keyof ServiceTable];

// The hosts of a service with several, in the order the allow-lists' hostIndex counts.
export function serviceHosts(name: MultiHostServiceName): readonly string[] {
  return services[name].hosts;
}

// Absolute address of a path on one host of a service with several hosts
// (serviceUrl's form); "" for an index the service does not have.
export function serviceHostUrl(name: MultiHostServiceName, hostIndex: number, path = ''): string {
  const origin = originOf(serviceHosts(name)[hostIndex] ?? '');
  return origin ? origin + path : '';
}

// An address from outside data (a link or picture) when it is http(s), else
// null: the text as written (trimmed) when it is absolute; a relative one only
// with a base to resolve it against (then the resolved address). Blank and
// non-text values give null.
export function safeOutsideUrl(text: unknown, base?: string): string | null {
  if (typeof text !== 'string' || !text.trim()) return null;
  const trimmed = text.trim();
  let absolute: URL | null = null;
  try {
    absolute = new URL(trimmed);
  } catch {
    // relative, or not an address at all
  }
  if (absolute) return absolute.protocol === 'https:' || absolute.protocol === 'http:' ? trimmed : null;
  if (!base) return null;
  try {
    const resolved = new URL(trimmed, base);
    return resolved.protocol === 'https:' || resolved.protocol === 'http:' ? resolved.href : null;
  } catch {
    return null;
  }
}
