// What was worked out from the last input, kept until another input comes: a
// view shows one snapshot at a time and searches it again and again. Inputs are
// compared by identity. The function made here holds that one value; made at a
// module's top level, it is that module's state.
export function keepLast<Input, Value>(derive: (input: Input) => Value): (input: Input) => Value {
  let last: { input: Input; value: Value } | null = null;
  return (input) => {
    if (last === null || last.input !== input) last = { input, value: derive(input) };
    return last.value;
  };
}
