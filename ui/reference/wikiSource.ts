// The source line of the ship and component dialogs' footers.
export const wikiSourceLine = (version: string) => `UEX market data · Wiki specs ${version}`;
