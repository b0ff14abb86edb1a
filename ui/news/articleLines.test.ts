import { describe, expect, it } from 'vitest';
import { articleTextLines, classifyLines, type ArticleLine } from './articleLines';

const heading = (text: string): ArticleLine => ({ kind: 'heading', text });
const bullet = (text: string, depth = 0): ArticleLine => ({ kind: 'bullet', text, depth });
const paragraph = (text: string): ArticleLine => ({ kind: 'paragraph', text });
const space: ArticleLine = { kind: 'space' };

describe('articleTextLines', () => {
  it('keeps LF lines without trailing white space and never two blanks in a row', () => {
    expect(articleTextLines('\n\nFirst  \r\n\r\n\n  Second\t\n\n')).toEqual(['First', '', '  Second', '']);
  });
});

describe('classifyLines', () => {
  // one line each, outside a list section
  const single: [string, ArticleLine][] = [
    ['[2024-05-01 Updates]', { kind: 'update-heading', text: '[2024-05-01 Updates]' }],
    ['[2024-05-01 UPDATES]', { kind: 'update-heading', text: '[2024-05-01 UPDATES]' }],
    ['[2024-5-01 Updates]', paragraph('[2024-5-01 Updates]')],
    ['## Server Notes', heading('Server Notes')],
    ['#### Deep', heading('Deep')],
    ['##### Too deep', paragraph('##### Too deep')],
    ['#NoSpace', paragraph('#NoSpace')],
    ['Important Build Info:', heading('Important Build Info')],
    ['TESTING/FEEDBACK FOCUS', heading('TESTING/FEEDBACK FOCUS')],
    ['Ship & Vehicles', heading('Ship & Vehicles')],
    ['Bug Fixes & Technical Updates', heading('Bug Fixes & Technical Updates')],
    ['Note:', heading('Note')],
    ['Audience:', heading('Audience')],
    ['Audience: All Backers', { kind: 'detail', label: 'Audience', value: 'All Backers' }],
    ['patch should now show:4.2.1-live.9', { kind: 'detail', label: 'patch should now show', value: '4.2.1-live.9' }],
    ['Long Term Persistence: Enabled', { kind: 'detail', label: 'Long Term Persistence', value: 'Enabled' }],
    ['What we did this week!:', paragraph('What we did this week!:')],
    ['Is it done? :', paragraph('Is it done? :')],
    [`${'x'.repeat(79)}:`, paragraph(`${'x'.repeat(79)}:`)],
    [`${'x'.repeat(71)}:`, heading('x'.repeat(71))],
    // 71 code points, each two UTF-16 units
    [`${'🚀'.repeat(71)}:`, heading('🚀'.repeat(71))],
    [':', heading('')],
    ['► Arrowhead', bullet('Arrowhead')],
    ['➣ Chevron', bullet('Chevron')],
    ['• Dot', bullet('Dot')],
    ['* Star', bullet('Star')],
    ['- Dash', bullet('Dash')],
    ['-> Arrow', bullet('Arrow')],
    ['->', bullet('')],
    ['  - nested', bullet('nested', 1)],
    ['   - three spaces', bullet('three spaces', 1)],
    ['\t\t\t\t- four tabs', bullet('four tabs', 2)],
    ['            - deep', bullet('deep', 3)],
    ['1500 UTC - Servers are back', { kind: 'update', text: '1500 UTC - Servers are back' }],
    ['1500   utc   -x', { kind: 'update', text: '1500   utc   -x' }],
    ['Locations', paragraph('Locations')],
    ['Plain text', paragraph('Plain text')],
  ];
  it.each(single)('%j', (line, expected) => {
    expect(classifyLines(line)).toEqual([expected]);
  });

  it('a list-section title turns the plain lines after it into bullets until a "#" heading', () => {
    const text = [
      'Known Issues',
      'Players may fall through the floor',
      '  Elevators may stall',
      '',
      'Audience: Evocati',
      '- Fixed the following:',
      'Quantum travel stutters',
      '1500 UTC - still a bullet',
      '# Next',
      'A paragraph again',
    ].join('\n');
    expect(classifyLines(text)).toEqual([
      heading('Known Issues'),
      bullet('Players may fall through the floor'),
      bullet('Elevators may stall', 1),
      space,
      { kind: 'detail', label: 'Audience', value: 'Evocati' },
      // a colon line is a heading before it is a bullet; an unknown title ends the list
      heading('- Fixed the following'),
      paragraph('Quantum travel stutters'),
      { kind: 'update', text: '1500 UTC - still a bullet' },
      heading('Next'),
      paragraph('A paragraph again'),
    ]);
  });

  it('which titles open a list section', () => {
    const after = (title: string) => classifyLines(`${title}\nline`)[1];
    const cases: [string, ArticleLine['kind']][] = [
      ['Locations:', 'bullet'],
      ['Locations', 'paragraph'],
      ['Bug Fixes:', 'bullet'],
      ['Bug Fixes & Technical', 'bullet'],
      ['Weapons & Items', 'bullet'],
      ['Core Tech & Audio', 'bullet'],
      ['Technical', 'bullet'],
      ['Known Issues:', 'bullet'],
      ['Important Build Info', 'paragraph'],
      ['Audience & Server Details', 'paragraph'],
      ['Server Info:', 'paragraph'],
      ['Note:', 'paragraph'],
    ];
    expect(cases.map(([title]) => [title, after(title).kind])).toEqual(cases);
    // a bare colon is an empty title, and not a list one
    expect(classifyLines('Known Issues\nfirst\n:\nsecond').map((line) => line.kind)).toEqual(['heading', 'bullet', 'heading', 'paragraph']);
  });

  it('an update marker leaves a list section open; blank lines inside it are spacers', () => {
    expect(classifyLines('Known Issues\n[2024-05-01 Updates]\n\n\nStill listed')).toEqual([
      heading('Known Issues'),
      { kind: 'update-heading', text: '[2024-05-01 Updates]' },
      space,
      bullet('Still listed'),
    ]);
  });
});
