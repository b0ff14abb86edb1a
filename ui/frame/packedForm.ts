// Packed stored forms: a list of records kept as one flat list, each record
// the entries of its columns in a row. A form is one list of columns, and both
// its pack and its unpack are made from it: a record takes as many entries as
// the list has columns, in the list's order, and each column reads back what
// it wrote. Repeated texts go into one TextTable and are kept as their index.
// Reading throws `unreadable()` at the first entry out of place; `unpacked`
// makes that "nothing stored".

// Thrown by reading a packed form at the first entry out of place.
export const unreadable = () => new Error('unreadable stored form');

// What a packed stored form reads as, or null when it is not well-formed.
export function unpacked<T>(unpack: () => T): T | null {
  try {
    return unpack();
  } catch {
    return null;
  }
}

// Repeated texts of a stored snapshot written once: a record holds the
// index of its text in `texts`.
export class TextTable {
  readonly texts: string[];
  private readonly indexes = new Map<string, number>();

  constructor(texts: readonly string[] = []) {
    this.texts = [...texts];
    this.texts.forEach((text, index) => this.indexes.set(text, index));
  }

  index(text: string): number {
    let index = this.indexes.get(text);
    if (index === undefined) {
      index = this.texts.push(text) - 1;
      this.indexes.set(text, index);
    }
    return index;
  }

  // The text at a stored index; a stored form that is not well-formed throws.
  at(index: unknown): string {
    if (typeof index !== 'number' || !Number.isInteger(index) || index < 0 || index >= this.texts.length) {
      throw unreadable();
    }
    return this.texts[index];
  }
}

// The stored list of texts of a TextTable; anything else throws.
export function storedTexts(value: unknown): string[] {
  if (!Array.isArray(value) || !value.every((text) => typeof text === 'string')) throw unreadable();
  return value;
}

export function storedNumber(value: unknown): number {
  if (typeof value !== 'number') throw unreadable();
  return value;
}

export function storedString(value: unknown): string {
  if (typeof value !== 'string') throw unreadable();
  return value;
}

// A text or null as stored.
export function storedOptionalString(value: unknown): string | null {
  return value === null ? null : storedString(value);
}

// What every form's pack and unpack share: the texts of the snapshot.
export interface PackContext {
  texts: TextTable;
}

// One column: the entry it writes for a record, and how it reads that entry
// back, setting its field (or fields) on the record being read. Both are
// called as plain functions, never as methods.
export interface Column<T, C extends PackContext = PackContext> {
  write(record: T, context: C): unknown;
  read(entry: unknown, into: Record<string, unknown>, context: C): void;
}

export interface PackedForm<T, C extends PackContext = PackContext> {
  // Entries a record takes: the number of columns.
  readonly width: number;
  pack(records: readonly T[], context: C): unknown[];
  // Throws unreadable() when the list is not one of whole records.
  unpack(stored: unknown, context: C): T[];
}

export function packedForm<T, C extends PackContext = PackContext>(columns: readonly Column<T, C>[]): PackedForm<T, C> {
  const width = columns.length;
  // a constructor of the form's own lets the engine size its records for their
  // fields; they are plain objects all the same
  const PackedRecord = function () {} as unknown as new () => Record<string, unknown>;
  PackedRecord.prototype = Object.prototype;
  const writers = columns.map((column) => column.write);
  return {
    width,
    pack(records, context) {
      const list = new Array<unknown>(records.length * width);
      let at = 0;
      for (const record of records) for (let index = 0; index < width; index++) list[at++] = writers[index](record, context);
      return list;
    },
    unpack(stored, context) {
      if (!Array.isArray(stored) || stored.length % width !== 0) throw unreadable();
      const records: T[] = [];
      for (let start = 0; start < stored.length; start += width) {
        const record = new PackedRecord();
        for (let index = 0; index < width; index++) columns[index].read(stored[start + index], record, context);
        // every field was set by its column
        records.push(record as T);
      }
      return records;
    },
  };
}

// The fields of T that hold a V.
type FieldOf<T, V> = { [K in keyof T]-?: T[K] extends V ? K : never }[keyof T] & string;

// The columns of a record type T, each naming the field it keeps.
export function columnsOf<T, C extends PackContext = PackContext>() {
  type Of<V> = FieldOf<T, V>;
  const column = (write: Column<T, C>['write'], read: Column<T, C>['read']): Column<T, C> => ({ write, read });
  return {
    column,
    number: (field: Of<number>) =>
      column(
        (record) => record[field],
        (entry, into) => (into[field] = storedNumber(entry)),
      ),
    string: (field: Of<string>) =>
      column(
        (record) => record[field],
        (entry, into) => (into[field] = storedString(entry)),
      ),
    // A text or null, read back as such.
    nullableString: (field: Of<string | null>) =>
      column(
        (record) => record[field],
        (entry, into) => (into[field] = storedOptionalString(entry)),
      ),
    // A field that may be missing: stored as null, and left out when read.
    optionalString: (field: Of<string | undefined>) =>
      column(
        (record) => record[field] ?? null,
        (entry, into) => {
          const text = storedOptionalString(entry);
          if (text !== null) into[field] = text;
        },
      ),
    // A repeated text, kept as its index in the texts; with `allowed`, any
    // other text read back is out of place.
    text: (field: Of<string>, allowed?: readonly string[]) =>
      column(
        (record, { texts }) => texts.index(record[field] as string),
        (entry, into, { texts }) => {
          const text = texts.at(entry);
          if (allowed && !allowed.includes(text)) throw unreadable();
          into[field] = text;
        },
      ),
    // A list of repeated texts, kept as their indexes.
    texts: (field: Of<readonly string[]>) =>
      column(
        (record, { texts }) => (record[field] as readonly string[]).map((text) => texts.index(text)),
        (entry, into, { texts }) => {
          if (!Array.isArray(entry)) throw unreadable();
          into[field] = entry.map((index) => texts.at(index));
        },
      ),
    // A yes or no as 1 or 0; anything but 1 reads as no.
    flag: (field: Of<boolean>) =>
      column(
        (record) => (record[field] ? 1 : 0),
        (entry, into) => (into[field] = entry === 1),
      ),
    // Several yes-or-no fields as the bits of one number, the first field the lowest bit.
    flags: (fields: readonly Of<boolean>[]) =>
      column(
        (record) => fields.reduce((bits, field, bit) => bits | (record[field] ? 1 << bit : 0), 0),
        (entry, into) => {
          const bits = storedNumber(entry);
          fields.forEach((field, bit) => (into[field] = (bits & (1 << bit)) !== 0));
        },
      ),
    // A list of records of another form, kept as that form's flat list.
    list: <R>(field: Of<readonly R[]>, form: PackedForm<R, C>) =>
      column(
        (record, context) => form.pack(record[field] as readonly R[], context),
        (entry, into, context) => (into[field] = form.unpack(entry, context)),
      ),
  };
}
