// The service status: the status site's RSS feed of updates and its status
// page's current state, fetched together into one stored snapshot.
import type { StatusLevel } from '../frame/format';
import { fetchRemote } from '../frame/remote';
import { serviceUrl } from '../frame/services';
import { isRecord, readText } from '../frame/outsideData';
import { readStoredJson, storeJson } from '../frame/webStorage';
import { readMarkup } from '../frame/inertMarkup';

export interface StatusUpdate {
  id: string;
  title: string;
  description: string;
  publishedAt: string;
  link: string;
  category: string;
  level: StatusLevel;
}

export interface ServiceState {
  name: string;
  level: StatusLevel;
  label: string;
}

export interface CurrentStatus {
  level: StatusLevel;
  message: string;
  services: ServiceState[];
}

export interface ServiceStatusSnapshot {
  feedTitle: string;
  feedDescription: string;
  fetchedAt: string;
  updates: StatusUpdate[];
  currentStatus?: CurrentStatus;
}

export const serviceStatusSnapshotKey = 'velmora:last-snapshot';
const feedItemLimit = 100;

// ---- the feed

// The trimmed text of the first child element named exactly `name`. Names are
// compared whole, so "link" never takes "atom:link".
function childText(parent: Element, name: string): string {
  for (const child of parent.children) if (child.tagName === name) return (child.textContent ?? '').trim();
  return '';
}

// The trimmed text of the first descendant element named exactly `name`.
function descendantText(parent: Element, name: string): string {
  return (parent.getElementsByTagName(name)[0]?.textContent ?? '').trim();
}

function isoTime(text: string): string | null {
  if (!text) return null;
  const time = new Date(text);
  return Number.isNaN(time.getTime()) ? null : time.toISOString();
}

const blockElements = 'p, div, li, h1, h2, h3, h4';
const updateMarker = /\s+(?=\[\d{4}-\d{2}-\d{2} Updates\])/gi;
const timeStamp = /\s+(?=\d{4}\s+UTC\s+-)/gi;

// Plain text of an item's HTML description, with its updates and time stamps
// on lines of their own.
export function feedItemText(html: string): string {
  const text = readMarkup(typeof html === 'string' ? html : '', 'text/html', ({ body }) => {
    for (const br of body.querySelectorAll('br')) br.replaceWith('\n');
    for (const block of body.querySelectorAll(blockElements)) block.append('\n');
    return body.textContent ?? '';
  });
  return text
    .replace(/\u00a0/g, ' ')
    .replace(/[ \t]+/g, ' ')
    .replace(updateMarker, '\n\n')
    .replace(timeStamp, '\n')
    .replace(/ *\n */g, '\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

const itemLevelRules: readonly [StatusLevel, readonly string[]][] = [
  ['outage', ['outage', 'offline', 'unavailable', 'down', 'major incident']],
  ['maintenance', ['maintenance', 'scheduled', 'deployment', 'downtime']],
  ['degraded', ['degraded', 'delay', 'disruption', 'issue', 'investigating', 'partial']],
  ['operational', ['resolved', 'operational', 'online', 'normal']],
];

export function statusItemLevel(title: string, description: string): StatusLevel {
  const text = `${title} ${description}`.toLowerCase();
  // "down" at the start of "downtime" is maintenance, not an outage.
  const withoutDowntime = text.replaceAll('downtime', '\u0000');
  for (const [level, words] of itemLevelRules) {
    const tested = level === 'outage' ? withoutDowntime : text;
    if (words.some((word) => tested.includes(word))) return level;
  }
  return 'unknown';
}

const itemCategoryRules: readonly [string, readonly string[]][] = [
  ['Persistent Universe', ['persistent universe', 'pu']],
  ['RSI Platform', ['platform', 'website']],
  ['Maintenance', ['maintenance']],
];

export function statusItemCategory(title: string): string {
  const lower = title.toLowerCase();
  return itemCategoryRules.find(([, words]) => words.some((word) => lower.includes(word)))?.[0] ?? 'Service Update';
}

// The status site puts the time an incident was resolved into `category`
// ("2025-04-10 21:05:00"): such a text is no category.
const dateTimeOnly = /^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:\s?(?:Z|UTC|[+-]\d{2}:?\d{2}))?$/i;

function itemCategory(item: Element, title: string): string {
  const given = descendantText(item, 'category');
  return given && !dateTimeOnly.test(given) ? given : statusItemCategory(title);
}

function parseItem(item: Element, fetchedAt: string): StatusUpdate {
  const title = descendantText(item, 'title') || 'Untitled status update';
  const description = feedItemText(descendantText(item, 'description'));
  const published = isoTime(descendantText(item, 'pubDate'));
  const link = descendantText(item, 'link');
  // Without a date the fetch time would give a new id at every fetch.
  const id = descendantText(item, 'guid') || link || `${title}-${published ?? description}`;
  return {
    id,
    title,
    description,
    publishedAt: published ?? fetchedAt,
    link,
    category: itemCategory(item, title),
    level: statusItemLevel(title, description),
  };
}

export function parseStatusFeed(xml: string, fetchedAt = new Date().toISOString()): ServiceStatusSnapshot {
  return readMarkup(xml, 'application/xml', (document) => {
    if (document.getElementsByTagName('parsererror').length > 0) throw new Error('The RSI status feed returned invalid XML.');
    const channel = document.getElementsByTagName('channel')[0];
    if (!channel) throw new Error('The RSI status feed did not include an RSS channel.');
    const items = [...channel.getElementsByTagName('item')].slice(0, feedItemLimit);
    return {
      feedTitle: childText(channel, 'title') || 'RSI Status',
      feedDescription: childText(channel, 'description') || 'Latest Robert Space Industries service updates.',
      fetchedAt,
      updates: items.map((item) => parseItem(item, fetchedAt)),
    };
  });
}

// ---- the status page

const pageLevels: Readonly<Record<string, StatusLevel>> = {
  operational: 'operational',
  maintenance: 'maintenance',
  degraded: 'degraded',
  major: 'outage',
  partial: 'degraded',
};

export function statusPageLevel(value: string | null | undefined): StatusLevel {
  return typeof value === 'string' && Object.hasOwn(pageLevels, value) ? pageLevels[value] : 'unknown';
}

function serviceState(component: Element): ServiceState {
  const state = component.querySelector('.component-status[data-status]');
  const copy = component.cloneNode(true) as Element;
  copy.querySelector('.component-status')?.remove();
  return {
    name: (copy.textContent ?? '').trim() || 'RSI Service',
    level: statusPageLevel(state?.getAttribute('data-status')),
    label: (state?.textContent ?? '').trim() || 'Unknown',
  };
}

export function parseStatusPage(html: string): CurrentStatus {
  return readMarkup(html, 'text/html', (document) => {
    const summary = document.querySelector('.summary[data-status]');
    if (!summary) throw new Error('The RSI status page did not include a current service summary.');
    // the first child with text: the markup often opens with a line break
    const headline = [...summary.childNodes].map((node) => (node.textContent ?? '').trim()).find(Boolean) ?? '';
    return {
      level: statusPageLevel(summary.getAttribute('data-status')),
      message: headline || (summary.textContent ?? '').trim() || 'Status Unknown',
      services: [...document.querySelectorAll('.component')].map(serviceState),
    };
  });
}

// ---- requests and storage

async function statusText(remoteUrl: string, previewUrl: string): Promise<string> {
  const answer = await fetchRemote(remoteUrl, previewUrl);
  if (!answer.ok) throw new Error(`RSI status service returned ${answer.status}.`);
  return answer.text();
}

// Both documents at once; a failure of either, or of either parse, stores nothing.
export async function fetchServiceStatus(): Promise<ServiceStatusSnapshot> {
  const [feed, page] = await Promise.all([
    statusText(serviceUrl('serviceStatus', '/index.xml'), '/api/rsi-status'),
    statusText(serviceUrl('serviceStatus', '/'), '/api/rsi-status-page'),
  ]);
  const snapshot = { ...parseStatusFeed(feed), currentStatus: parseStatusPage(page) };
  storeJson(serviceStatusSnapshotKey, snapshot);
  return snapshot;
}

export function readStoredServiceStatus(): ServiceStatusSnapshot | null {
  const stored = readStoredJson(serviceStatusSnapshotKey);
  const usable = isRecord(stored) && readText(stored.fetchedAt) !== '' && Array.isArray(stored.updates);
  return usable ? (stored as unknown as ServiceStatusSnapshot) : null;
}
