// The shops of a stored ship or component (where it is bought or rented) as
// a packed form: terminal and place as indexes into the snapshot's texts,
// then the price.
import type { ShopLocation } from '../frame/outsideData';
import { columnsOf, packedForm } from '../frame/packedForm';

const shop = columnsOf<ShopLocation>();

export const shopsForm = packedForm([shop.text('terminal'), shop.text('location'), shop.number('price')]);
