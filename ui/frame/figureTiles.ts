// The class names of the detail dialogs' figure tiles and of the grid they
// stand in; the dialogs' stylesheet and the tests find tiles by them.
export const figureTileClass = 'ship-spec';
export const figureGridClass = 'ship-spec-grid';
