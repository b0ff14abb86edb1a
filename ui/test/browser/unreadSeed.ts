// A stored unread state for browser tests that knows every announcement of the
// board fixture but the newest, so the first refresh marks that one unread.
export const unreadKey = 'keldra:unread-updates:v1';
const forum = 'https://robertsspaceindustries.com/spectrum/community/SC/forum/1/thread';
export const newestThread = `${forum}/invictus-launch-week-2956-schedule`;

const knownThreads = [
  `${forum}/star-citizen-alpha-4-2-1-server-maintenance`,
  `${forum}/holiday-support-hours`,
  `${forum}/this-week-in-star-citizen-12`,
];

// An init script: written only while no state is stored, so a reload keeps
// what the page saved since.
export const knownButNewestScript = `
  if (localStorage.getItem('${unreadKey}') === null) {
    const fresh = { initialized: false, knownThrough: 0, knownIds: [], unreadIds: [] };
    localStorage.setItem('${unreadKey}', JSON.stringify({
      announcements: {
        initialized: true,
        knownThrough: ${Date.parse('2026-12-14T16:05:00.000Z')},
        knownIds: ${JSON.stringify(knownThreads)},
        unreadIds: [],
      },
      status: fresh, 'patch-notes': fresh, news: fresh,
    }));
  }
`;
