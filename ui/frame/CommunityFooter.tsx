import { memo } from 'react';
import { dataSources } from './dataSources';
import { OutsideLink } from './OutsideLink';

// The fan-project notice and the list of data sources under every view (it
// never changes, so the page's data updates pass it by).
export const CommunityFooter = memo(function CommunityFooter() {
  return (
    <footer className="community-disclaimer">
      <img className="community-disclaimer__badge" src="/made-by-community.png" alt="Made by the Community" width={78} height={78} />
      <div className="community-disclaimer__legal">
        <h2>Unofficial fan project</h2>
        <p>
          Keldra is an unofficial fan application for Star Citizen, not affiliated with the Cloud Imperium group of
          companies. All content in this application not authored by its host or users remains the property of its
          respective owners.
        </p>
        <p>
          Star Citizen®, Squadron 42®, Roberts Space Industries® and Cloud Imperium® are registered trademarks of Cloud
          Imperium Rights LLC.
        </p>
      </div>
      <div className="community-disclaimer__sources">
        <h2>Data sources</h2>
        <ul className="data-source-list">
          {dataSources.map((source) => {
            const content = (
              <>
                <strong>{source.name}</strong>
                <small>{source.contribution}</small>
              </>
            );
            return (
              <li key={source.id}>
                {/* a service whose address is not known yet is named without a link */}
                {source.url ? <OutsideLink href={source.url}>{content}</OutsideLink> : <span>{content}</span>}
              </li>
            );
          })}
        </ul>
      </div>
    </footer>
  );
});
