// @vitest-environment node
// Feature folders (ui/<feature>/) meet only through ui/frame and App's props:
// no feature's own code imports another feature. Tests and benches may import
// any folder. And no module's imports lead back to it, type-only ones
// included: a loop ties its modules into one.
import { readdirSync, readFileSync } from 'node:fs';
import { join, posix, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const notFeatures = new Set(['frame', 'test', 'bench', 'ships', 'node_modules', 'dist']);
const codeFile = /\.(?:[cm]?[jt]sx?)$/;
const testFile = /\.(?:test|bench)\.[cm]?[jt]sx?$/;
const specifiers = [
  /\b(?:import|export)\s[^'";]*?\bfrom\s*['"]([^'"]+)['"]/g,
  /\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g,
  /\bimport\s*['"]([^'"]+)['"]/g,
];

interface SourceFile {
  // Relative to ui/, with "/" separators.
  path: string;
  text: string;
}

function topFolder(path: string): string {
  return path.split('/')[0];
}

// "<file> → <specifier>" for every import of one feature's code into another.
function crossFeatureImports(files: readonly SourceFile[]): string[] {
  const found: string[] = [];
  for (const { path, text } of files) {
    const own = topFolder(path);
    if (!path.includes('/') || notFeatures.has(own) || testFile.test(path)) continue;
    for (const pattern of specifiers) {
      for (const [, specifier] of text.matchAll(pattern)) {
        let target: string;
        if (specifier.startsWith('.')) target = posix.normalize(posix.join(posix.dirname(path), specifier));
        else if (specifier.startsWith('/')) target = specifier.slice(1);
        else continue;
        const folder = topFolder(target);
        if (folder !== own && folder !== '..' && target.includes('/') && !notFeatures.has(folder)) {
          found.push(`${path} → ${specifier}`);
        }
      }
    }
  }
  return [...new Set(found)];
}

// Each loop of imports among the files, as "a → b → a" (from the file first
// reached of it); an import of a file not among them is left out.
function importLoops(files: readonly SourceFile[]): string[] {
  const known = new Set(files.map((file) => file.path));
  const resolveTarget = (from: string, specifier: string) => {
    const base = posix.normalize(posix.join(posix.dirname(from), specifier));
    return [base, `${base}.ts`, `${base}.tsx`].find((candidate) => known.has(candidate));
  };
  const imports = new Map<string, string[]>();
  for (const { path, text } of files) {
    const targets = new Set<string>();
    for (const pattern of specifiers)
      for (const [, specifier] of text.matchAll(pattern)) {
        const target = specifier.startsWith('.') ? resolveTarget(path, specifier) : undefined;
        if (target) targets.add(target);
      }
    imports.set(path, [...targets]);
  }
  const loops: string[] = [];
  const open: string[] = [];
  const done = new Set<string>();
  const walk = (path: string) => {
    open.push(path);
    for (const next of imports.get(path) ?? []) {
      const at = open.indexOf(next);
      if (at >= 0) loops.push([...open.slice(at), next].join(' → '));
      else if (!done.has(next)) walk(next);
    }
    open.pop();
    done.add(path);
  };
  for (const { path } of files) if (!done.has(path)) walk(path);
  return loops;
}

function pageFiles(uiDir: string, skipped: ReadonlySet<string> = notFeatures): SourceFile[] {
  const files: SourceFile[] = [];
  for (const folder of readdirSync(uiDir, { withFileTypes: true })) {
    if (!folder.isDirectory() || skipped.has(folder.name)) continue;
    for (const entry of readdirSync(join(uiDir, folder.name), { withFileTypes: true, recursive: true })) {
      if (!entry.isFile() || !codeFile.test(entry.name)) continue;
      const full = join(entry.parentPath, entry.name);
      files.push({ path: relative(uiDir, full).split(sep).join('/'), text: readFileSync(full, 'utf8') });
    }
  }
  return files;
}

describe('feature folder boundaries', () => {
  it.each<[string, SourceFile[], string[]]>([
    ['a feature importing another', [{ path: 'a/View.tsx', text: "import { x } from '../b/thing';" }], ['a/View.tsx → ../b/thing']],
    ['a type-only import', [{ path: 'a/x.ts', text: 'import type { T } from "../b/types.ts";' }], ['a/x.ts → ../b/types.ts']],
    ['a re-export', [{ path: 'a/x.ts', text: "export { y } from '../b/y';" }], ['a/x.ts → ../b/y']],
    ['a lazy import', [{ path: 'a/x.ts', text: "const m = () => import('../b/big');" }], ['a/x.ts → ../b/big']],
    ['a side-effect import from a subfolder', [{ path: 'a/deep/x.ts', text: "import '../../b/b.css';" }], ['a/deep/x.ts → ../../b/b.css']],
    ['a root-relative import', [{ path: 'a/x.ts', text: "import y from '/b/y';" }], ['a/x.ts → /b/y']],
    [
      'imports within the feature, of the frame, packages and config',
      [
        {
          path: 'a/deep/x.ts',
          text: "import { y } from '../y';\nimport { s } from '../../frame/services';\nimport React from 'react';\nimport c from '../../../config/services.json';",
        },
      ],
      [],
    ],
    [
      'tests, benches and the frame importing features',
      [
        { path: 'a/x.test.tsx', text: "import { y } from '../b/y';" },
        { path: 'bench/a.bench.ts', text: "import { y } from '../a/y';" },
        { path: 'frame/App.tsx', text: "import { View } from '../a/View';" },
        { path: 'test/browser/a.test.ts', text: "import { y } from '../../b/y';" },
      ],
      [],
    ],
  ])('%s', (_name, files, expected) => {
    expect(crossFeatureImports(files)).toEqual(expected);
  });

  it('holds for the page as it stands', () => {
    const files = pageFiles(fileURLToPath(new URL('..', import.meta.url)));
    expect(files.some((file) => file.path.startsWith('live-sessions/'))).toBe(true);
    expect(crossFeatureImports(files)).toEqual([]);
  });
});

describe('import loops', () => {
  it.each<[string, SourceFile[], string[]]>([
    [
      'a type-only import back',
      [
        { path: 'a/client.ts', text: "import { store } from './stored';" },
        { path: 'a/stored.ts', text: "import type { Snapshot } from './client';" },
      ],
      ['a/client.ts → a/stored.ts → a/client.ts'],
    ],
    [
      'a longer loop through the frame',
      [
        { path: 'frame/x.ts', text: "export { y } from '../a/y';" },
        { path: 'a/y.ts', text: "import { z } from './z';" },
        { path: 'a/z.tsx', text: "import { x } from '../frame/x';" },
      ],
      ['frame/x.ts → a/y.ts → a/z.tsx → frame/x.ts'],
    ],
    [
      'shared imports without a loop',
      [
        { path: 'a/x.ts', text: "import { s } from '../frame/s';\nimport { y } from './y';" },
        { path: 'a/y.ts', text: "import { s } from '../frame/s';" },
        { path: 'frame/s.ts', text: "import React from 'react';" },
      ],
      [],
    ],
  ])('%s', (_name, files, expected) => {
    expect(importLoops(files)).toEqual(expected);
  });

  it('are none in the page as it stands', () => {
    const files = pageFiles(fileURLToPath(new URL('..', import.meta.url)), new Set(['test', 'bench', 'node_modules', 'dist']));
    expect(files.some((file) => file.path.startsWith('frame/'))).toBe(true);
    expect(importLoops(files.filter((file) => !testFile.test(file.path)))).toEqual([]);
  });
});
