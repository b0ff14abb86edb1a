import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  descriptionText,
  listingPhotos,
  listingsPath,
  loadUexListings,
  toPlayerListing,
  tooManyItemTypes,
  transactionLabel,
} from './playerMarketplaceClient';
import { askedFor, readRealFormFixture, stubFixtureFetch, type Answers } from '../test/fixtureFetch';

const feedPath = '/api/uex/marketplace_listings/';
const ok = (data: unknown) => () => Response.json({ status: 'ok', data });
const signal = () => new AbortController().signal;

afterEach(() => {
  vi.unstubAllGlobals();
});

// The answer of every listing request the fixtures do not hold: an empty list.
function serveWithEmptyRest(answers: Answers = {}) {
  const fetch = stubFixtureFetch(answers);
  const fixtureAnswer = fetch.getMockImplementation()!;
  fetch.mockImplementation(async (input) => {
    const response = await fixtureAnswer(input);
    return response.status === 404 && String(input).startsWith(feedPath) ? ok([])() : response;
  });
  return fetch;
}

function widget(id: number, itemId: unknown, title = `Widget ${id}`) {
  return { id, id_item: itemId, type: 'item', title, operation: 'sell' };
}

describe('the requests of one load', () => {
  it.each<[string, string, string, string[]]>([
    ['no player, no search: nothing after the "?"', '', '', ['/marketplace_listings/?']],
    ['a player trimmed, blanks and "&" form-encoded', ' Ann Lee & Co ', '', ['/marketplace_listings/?username=Ann+Lee+%26+Co']],
    ['a one-character search: the feed only', '', 'h', ['/marketplace_listings/?']],
    [
      'a two-character search expands its one item, sell then buy',
      '',
      'LM',
      ['/marketplace_listings/?', '/marketplace_listings/?id_item=5001&operation=sell', '/marketplace_listings/?id_item=5001&operation=buy'],
    ],
    [
      'two items, one after another, the player in every query',
      'Test_Trader',
      ' pembroke ',
      [
        '/marketplace_listings/?username=Test_Trader',
        '/marketplace_listings/?username=Test_Trader&id_item=5001&operation=sell',
        '/marketplace_listings/?username=Test_Trader&id_item=5001&operation=buy',
        '/marketplace_listings/?username=Test_Trader&id_item=5003&operation=sell',
        '/marketplace_listings/?username=Test_Trader&id_item=5003&operation=buy',
      ],
    ],
  ])('%s', async (_case, player, search, listingPaths) => {
    const fetch = serveWithEmptyRest();
    await loadUexListings(player, signal(), search);
    const asked = askedFor(fetch);
    expect(asked.filter((path) => !path.endsWith('/star_systems'))).toEqual(listingPaths.map((path) => '/api/uex' + path));
    // the star systems alongside the first request
    expect(asked[1]).toBe('/api/uex/star_systems');
  });

  it('gives "/marketplace_listings/?" alone for no query keys', () => {
    expect(listingsPath('   ')).toBe('/marketplace_listings/?');
  });

  it.each<[string, unknown[], number | string]>([
    ['10 item types make 20 more requests', Array.from({ length: 10 }, (_, i) => widget(i + 1, i + 1)), 22],
    ['11 item types fail before any of them', Array.from({ length: 11 }, (_, i) => widget(i + 1, i + 1)), tooManyItemTypes],
    [
      'repeats, 0, negatives, fractions and text are no item types',
      [
        ...Array.from({ length: 10 }, (_, i) => widget(i + 1, String(i + 1))),
        widget(20, 1),
        widget(21, 0),
        widget(22, -4),
        widget(23, 2.5),
        widget(24, 'abc'),
        widget(25, 2 ** 53),
      ],
      22,
    ],
    ['titles that do not hold the search add none', [widget(1, 1, 'Gadget')], 2],
  ])('%s', async (_case, feed, outcome) => {
    const fetch = serveWithEmptyRest({ [feedPath]: ok(feed) });
    const load = loadUexListings('', signal(), 'widget');
    if (typeof outcome === 'string') await expect(load).rejects.toThrow(outcome);
    else await load;
    expect(fetch).toHaveBeenCalledTimes(typeof outcome === 'string' ? 2 : outcome);
  });
});

describe('the listings of one load', () => {
  it('keeps the first place and the last content of a repeat, drops sold-out and non-item listings', async () => {
    stubFixtureFetch();
    const listings = await loadUexListings('', signal(), 'helmet');
    expect(listings.map((listing) => listing.id)).toEqual([
      'uex:101',
      'uex:102',
      'uex:103',
      'uex:106',
      'uex:107',
      'uex:108',
      'uex:109',
      'uex:110',
    ]);
    // the expansion's newer content, in the feed's place
    expect(listings[0]).toMatchObject({ price: 44000, stock: 2, description: 'Price lowered.' });
  });

  it('reads a listing as the service sends it', async () => {
    stubFixtureFetch();
    const [helmet, rifle, core, swap] = await loadUexListings('', signal());
    expect(helmet).toEqual({
      id: 'uex:101',
      provider: 'uex',
      title: 'Pembroke Armor Helmet',
      description: 'Mint condition.\n\nTrade at Area18\nany evening',
      transaction: 'sell',
      seller: 'Test_Trader',
      location: 'Area18',
      system: 'Stanton',
      price: 45000,
      currency: 'aUEC',
      unit: '',
      stock: 3,
      availability: 'in game',
      origin: 'player listing',
      added: 1765810000000,
      expires: 0,
      photos: [],
      url: 'https://uexcorp.space/marketplace/item/info/pembroke-armor-helmet/',
    });
    // a system id as text, a price as text
    expect(rifle).toMatchObject({ system: 'Pyro', price: 12000, unit: 'each', transaction: 'buy', expires: 1893456000000 });
    expect(core).toMatchObject({ price: null, stock: null });
    expect(swap).toMatchObject({ seller: 'Swap Meet', transaction: 'trade', currency: 'USD' });
  });

  it.each<[string, Answers, string]>([
    ['a non-OK answer', { [feedPath]: () => new Response('busy', { status: 503 }) }, 'UEX request failed (503).'],
    ['a body that is not JSON', { [feedPath]: () => new Response('<html>busy</html>') }, 'UEX returned an invalid listing response.'],
    ['a status other than "ok"', { [feedPath]: () => Response.json({ status: 'error', data: [] }) }, 'UEX returned an invalid listing response.'],
    ['`data` not a list', { [feedPath]: ok({ id: 1 }) }, 'UEX returned an invalid listing response.'],
  ])('fails on %s', async (_case, answers, message) => {
    stubFixtureFetch(answers);
    await expect(loadUexListings('', signal())).rejects.toThrow(message);
  });

  it('reads listings in the real form: photos on the picture CDN as comma text, a blank stock as 0', async () => {
    const feed = await readRealFormFixture('marketplace_listings.json');
    stubFixtureFetch({ [feedPath]: () => new Response(feed) });
    const cdn = 'https://d3a1t0pe7zmm0w.cloudfront.net/marketplace/9101/';
    expect((await loadUexListings('', signal())).map(({ id, price, stock, photos }) => ({ id, price, stock, photos }))).toEqual([
      { id: 'uex:9101', price: 45000, stock: 0, photos: [`${cdn}a.jpg`, `${cdn}b.jpg`] },
      { id: 'uex:9102', price: null, stock: 1, photos: [] },
    ]);
  });

  it('reads every system as "Unspecified" when the star systems fail, and skips entries that are not records', async () => {
    stubFixtureFetch({
      [feedPath]: ok([null, 7, 'text', [], widget(1, 1)]),
      '/api/uex/star_systems': () => new Response('down', { status: 500 }),
    });
    const listings = await loadUexListings('', signal());
    expect(listings.map((listing) => [listing.id, listing.system])).toEqual([['uex:1', 'Unspecified']]);
  });
});

describe('listing fields', () => {
  const read = (fields: Record<string, unknown>) => toPlayerListing({ id: 1, ...fields }, new Map([[68, 'Stanton']]));

  it.each<[string, unknown, number | null]>([
    ['missing', undefined, null],
    ['null', null, null],
    ['empty text', '', null],
    ['blank text', ' ', 0],
    ['-1', -1, null],
    ['"-1"', '-1', null],
    ['text that is no number', '12 aUEC', null],
    ['0', 0, 0],
    ['a number as text', ' 12.5 ', 12.5],
    ['true', true, null],
  ])('a price given as %s reads %s', (_case, price, expected) => {
    expect(read({ price }).price).toBe(expected);
    expect(read({ in_stock: price }).stock).toBe(expected);
  });

  it('falls back to the fixed words', () => {
    expect(read({ operation: '  SELL ', source: 'x_y_z', slug: 'a/b c' })).toMatchObject({
      title: '',
      transaction: 'sell',
      seller: '',
      location: 'Unspecified',
      system: 'Unspecified',
      currency: 'Unspecified',
      availability: 'Unspecified',
      origin: 'x y z',
      added: 0,
      expires: 0,
      url: 'https://uexcorp.space/marketplace/item/info/a%2Fb%20c/',
    });
    expect(read({ operation: 7 }).transaction).toBe('unspecified');
  });

  const site = 'https://assets.uexcorp.space/p/';
  const cdn = 'https://d3a1t0pe7zmm0w.cloudfront.net/marketplace/';
  it.each<[string, unknown, string[]]>([
    ['JSON text of a list', JSON.stringify([`${site}1.jpg`, `${site}2.jpg`]), [`${site}1.jpg`, `${site}2.jpg`]],
    ['comma-separated text', `${site}1.jpg, ${site}2.jpg`, [`${site}1.jpg`, `${site}2.jpg`]],
    ['a list, non-texts skipped', [`${site}1.jpg`, 7, null, `${site}2.jpg`], [`${site}1.jpg`, `${site}2.jpg`]],
    ['http', ['http://assets.uexcorp.space/p/1.jpg'], []],
    ['a foreign host', ['https://pictures.example.invalid/1.jpg'], []],
    ['a lookalike host', ['https://assets.uexcorp.space.example.invalid/1.jpg', 'https://eviluexcorp.space/1.jpg'], []],
    ['the bare domain', ['https://uexcorp.space/1.jpg'], []],
    ['the picture host', [`${cdn}1.jpg`, 'https://evil.d3a1t0pe7zmm0w.cloudfront.net/1.jpg', 'http://d3a1t0pe7zmm0w.cloudfront.net/2.jpg'], [`${cdn}1.jpg`]],
    ['comma-separated text with empty entries', `${cdn}1.jpg,,${site}2.jpg,`, [`${cdn}1.jpg`, `${site}2.jpg`]],
    ['relative and broken addresses', ['/p/1.jpg', 'https://', 'javascript:alert(1)'], []],
    ['a seventh valid photo', Array.from({ length: 7 }, (_, i) => `${site}${i}.jpg`), Array.from({ length: 6 }, (_, i) => `${site}${i}.jpg`)],
    ['JSON text that is no list', JSON.stringify(`${site}1.jpg`), []],
    ['a number', 5, []],
  ])('photos as %s', (_case, photos, expected) => {
    expect(listingPhotos(photos)).toEqual(expected);
  });

  it.each<[string, string]>([
    ['one<BR />two<br>three<Br/>four<br   >five', 'one\ntwo\nthree\nfour\nfive'],
    ['<p>first</p><P>second</P >', 'first\n\nsecond'],
    ['  <b>bold</b> &amp; <i>plain</i>  ', 'bold & plain'],
    ['<img src=x onerror="window.__hostile = 1"><script>window.__hostile = 2</script>words', 'window.__hostile = 2words'],
    ['<p></p>', ''],
  ])('the description %j reads as text', (html, text) => {
    expect(descriptionText(html)).toBe(text);
  });

  it.each([
    ['sell', 'WTS - Want to sell'],
    ['buy', 'WTB - Want to buy'],
    ['trade', 'WTT - Want to trade'],
    ['', 'Transaction unspecified'],
    ['unspecified', 'Transaction unspecified'],
    ['rent_out_now', 'rent out now'],
  ])('labels the transaction %j', (value, label) => {
    expect(transactionLabel(value)).toBe(label);
  });
});
