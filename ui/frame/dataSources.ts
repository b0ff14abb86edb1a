// The services the page's data comes from, in the footer's display order.
import { serviceUrl } from './services';

export interface DataSource {
  id: string;
  name: string;
  // The service's home address; "" while its host is not known.
  url: string;
  contribution: string;
}

export const dataSources: readonly DataSource[] = [
  {
    id: 'community-marketplace',
    name: 'SC Market',
    url: serviceUrl('communityMarketplace', '/'),
    contribution: 'External player marketplace link; listings are not imported',
  },
  {
    id: 'publisher',
    name: 'Roberts Space Industries',
    url: serviceUrl('publisherSite', '/'),
    contribution:
      'Service status, Spectrum, Comm-Link, Knowledge Base starter guides and media, public citizen profiles, organizations, and local Game.log data',
  },
  {
    id: 'trade-data',
    name: 'UEX',
    url: serviceUrl('tradeDataSite', '/'),
    contribution: 'Market prices, player buy and sell listings, locations, ship availability, components, and trade data',
  },
  {
    id: 'community-wiki',
    name: 'Star Citizen Wiki',
    url: serviceUrl('wikiSite', '/'),
    contribution:
      'Ship and component specifications and media; blueprint recipes, materials, quality requirements, and acquisition missions',
  },
];
