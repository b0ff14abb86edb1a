// The sections of the ship detail dialog's tabs: tiles, equipment, turret,
// thruster and price tables.
import type { ReactNode } from 'react';
import {
  Box,
  Cog,
  Crosshair,
  Gauge,
  HeartPulse,
  MapPin,
  Radar,
  Rocket,
  Ruler,
  Shield,
  Ship as ShipIcon,
  Users,
  Zap,
  type LucideIcon,
} from 'lucide-react';
import type { ShopLocation } from '../frame/outsideData';
import { occurrenceKeys } from '../frame/outsideData';
import { FigureGrid, FigureTile } from '../frame/FigureTile';
import type { ShipDetail, ShipEquipment, ShipThruster, ShipTurret } from './shipDetailsClient';
import { crewText, formatShipNumber, formatShipPrice, specValue } from './shipFilters';
import type { Ship } from './shipsClient';

export type ShipTab = 'overview' | 'weapons' | 'systems' | 'propulsion' | 'availability' | 'videos';

export const shipTabs: readonly (readonly [ShipTab, string])[] = [
  ['overview', 'Overview'],
  ['weapons', 'Weapons'],
  ['systems', 'Systems'],
  ['propulsion', 'Propulsion'],
  ['availability', 'Availability'],
  ['videos', 'Videos'],
];

const propulsionTest = /fuel|quantum|jump|propulsion/i;
const weaponTest = /weapon|turret|missile/i;

export const isPropulsionComponent = (row: ShipEquipment) => propulsionTest.test(row.type);
export const isSystemComponent = (row: ShipEquipment) => !propulsionTest.test(row.type) && !weaponTest.test(row.type);

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="ship-detail-section">
      <h3>{title}</h3>
      {children}
    </section>
  );
}

type Tile = readonly [icon: LucideIcon, label: string, value: string];

function Tiles({ tiles }: { tiles: readonly Tile[] }) {
  return (
    <FigureGrid>
      {tiles.map(([icon, label, value]) => (
        <FigureTile key={label} icon={icon} label={label} value={value} />
      ))}
    </FigureGrid>
  );
}

const Empty = ({ text }: { text: string }) => <p className="ship-empty-price">{text}</p>;

const plain = formatShipNumber;

function EquipmentTable({ rows, withControl, empty }: { rows: readonly ShipEquipment[]; withControl: boolean; empty: string }) {
  if (rows.length === 0) return <Empty text={empty} />;
  const keys = occurrenceKeys(rows.map((row) => `${row.type}|${row.name}|${row.size}|${row.control}`));
  return (
    <div className="ship-table-frame">
      <table className="ship-price-table ship-equipment-table">
        <thead>
          <tr>
            <th>Component</th>
            <th>Type</th>
            {withControl && <th>Control</th>}
            <th>Size</th>
            <th>Qty</th>
            <th>Details</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row, index) => (
            <tr key={keys[index]}>
              <td>
                <strong>{row.name}</strong>
                {row.manufacturer && <small>{row.manufacturer}</small>}
              </td>
              <td>{row.type}</td>
              {withControl && <td>{row.control ? <span className="ship-control-badge">{row.control}</span> : 'Not listed'}</td>}
              <td>{row.size === null ? 'N/A' : `S${row.size}`}</td>
              <td>{row.quantity}</td>
              <td>
                {row.details.length > 0
                  ? row.details.map((detail) => `${detail.label}: ${detail.value}`).join(' · ')
                  : 'Standard loadout'}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

const sizeTexts = (sizes: readonly unknown[]) =>
  sizes.filter((size) => typeof size === 'number' || (typeof size === 'string' && size !== '')).map((size) => `S${String(size)}`);

export function turretMounts(turret: ShipTurret): string {
  const sizes = sizeTexts(turret.weaponSizes);
  const mounts = turret.mountCount || sizes.length || 'N/A';
  return sizes.length > 0 ? `${mounts} · ${sizes.join(', ')}` : String(mounts);
}

function TurretTable({ turrets }: { turrets: readonly ShipTurret[] }) {
  if (turrets.length === 0) return <Empty text="No manned, remote, or point-defense turret details are listed for this vehicle." />;
  const keys = occurrenceKeys(turrets.map((turret) => turret.name));
  return (
    <div className="ship-table-frame">
      <table className="ship-price-table ship-turret-table">
        <thead>
          <tr>
            <th>Turret</th>
            <th>Control</th>
            <th>Mounts</th>
            <th>Weapons</th>
            <th>DPS</th>
          </tr>
        </thead>
        <tbody>
          {turrets.map((turret, index) => (
            <tr key={keys[index]}>
              <td>
                <strong>{turret.name}</strong>
                <small>{turret.size === null ? 'Size not listed' : `Size ${turret.size}`}</small>
              </td>
              <td>{turret.control + (turret.pilotSlaveable ? ' · Pilot slaveable' : '')}</td>
              <td>{turretMounts(turret)}</td>
              <td>{turret.weapons.length > 0 ? turret.weapons.join(', ') : 'Not equipped'}</td>
              <td>{specValue(turret.dps) + (turret.sustainedDps ? ` · ${plain(turret.sustainedDps)} sustained` : '')}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function ThrusterTable({ thrusters }: { thrusters: readonly ShipThruster[] }) {
  if (thrusters.length === 0) return <Empty text="No thruster group details are listed for this vehicle." />;
  const keys = occurrenceKeys(thrusters.map((thruster) => thruster.type));
  return (
    <div className="ship-table-frame">
      <table className="ship-price-table">
        <thead>
          <tr>
            <th>Group</th>
            <th>Count</th>
            <th>Capacity</th>
            <th>Acceleration</th>
          </tr>
        </thead>
        <tbody>
          {thrusters.map((thruster, index) => (
            <tr key={keys[index]}>
              <td>{thruster.type}</td>
              <td>{plain(thruster.count)}</td>
              <td>{specValue(thruster.capacityMn, 'MN')}</td>
              <td>{specValue(thruster.accelerationG, 'g')}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

// The dealers of a ship or component with their prices, cheapest first.
export function PriceTable({ shops, priceTitle, empty }: { shops: readonly ShopLocation[]; priceTitle: string; empty: string }) {
  if (shops.length === 0) return <Empty text={empty} />;
  const keys = occurrenceKeys(shops.map((shop) => shop.terminal));
  return (
    <table className="ship-price-table">
      <thead>
        <tr>
          <th>Dealer</th>
          <th>Location</th>
          <th>{priceTitle}</th>
        </tr>
      </thead>
      <tbody>
        {shops.map((shop, index) => (
          <tr key={keys[index]}>
            <td>{shop.terminal}</td>
            <td>{shop.location}</td>
            <td>{`${formatShipPrice(shop.price)} aUEC`}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function OverviewTab({ ship, detail }: { ship: Ship; detail: ShipDetail | null }) {
  const of = detail ?? ship;
  const core: Tile[] = [
    [Users, 'Crew', crewText(of.crewMin, of.crewMax)],
    [Box, 'Cargo', `${plain(of.cargoCapacity)} SCU`],
    [Ruler, 'Dimensions', `${plain(of.length)} x ${plain(of.width)} x ${plain(of.height)} m`],
    [ShipIcon, 'Mass', specValue(of.mass, 'kg', true)],
    [Gauge, 'SCM / NAV', detail ? `${plain(detail.scmSpeed)} / ${plain(detail.maxSpeed)} m/s` : 'Loading'],
    [MapPin, 'Pad size', ship.padType ?? 'Not listed'],
  ];
  return (
    <>
      <Section title="Core specifications">
        <Tiles tiles={core} />
      </Section>
      {detail && (
        <Section title="Capacity and durability">
          <Tiles
            tiles={[
              [HeartPulse, 'Hull health', specValue(detail.health, 'HP', true)],
              [Shield, 'Armor health', specValue(detail.armorHealth, 'HP', true)],
              [Box, 'Cargo grids', specValue(detail.cargoGridCount)],
              [Box, 'Largest cargo box', specValue(detail.maxCargoBoxSize, 'SCU')],
              [Box, 'Inventory', specValue(detail.inventoryCapacity, 'SCU')],
              [
                HeartPulse,
                'Beds / medical',
                `${detail.bedCount ? String(detail.bedCount) : 'Not listed'} / ${detail.medicalTier ?? 'None'}`,
              ],
            ]}
          />
        </Section>
      )}
    </>
  );
}

export function WeaponsTab({ detail }: { detail: ShipDetail }) {
  return (
    <>
      <Section title="Combat output">
        <Tiles
          tiles={[
            [Crosshair, 'Pilot DPS', specValue(detail.pilotDps)],
            [Crosshair, 'Turret DPS', specValue(detail.turretDps)],
            [Rocket, 'Missiles', specValue(detail.missileCount)],
            [Shield, 'Countermeasures', specValue(detail.countermeasureCount)],
          ]}
        />
      </Section>
      <Section title="Equipped weapons">
        <EquipmentTable rows={detail.weapons} withControl empty="No equipped gun details are listed for this vehicle." />
      </Section>
      <Section title="Turrets">
        <TurretTable turrets={detail.turrets} />
      </Section>
      <Section title="Missiles and racks">
        <EquipmentTable rows={detail.missiles} withControl empty="No equipped missile details are listed for this vehicle." />
      </Section>
    </>
  );
}

export function SystemsTab({ detail }: { detail: ShipDetail }) {
  return (
    <>
      <Section title="Defense, power, and signatures">
        <Tiles
          tiles={[
            [Shield, 'Shield capacity', specValue(detail.shieldHp, 'HP', true)],
            [Shield, 'Shield regeneration', specValue(detail.shieldRegeneration, 'HP/s', true)],
            [Shield, 'Shield faces', detail.shieldFaceType ?? 'Not listed'],
            [Zap, 'Power segments', specValue(detail.powerSegments)],
            [Cog, 'Cooling segments', specValue(detail.coolingSegments)],
            [Radar, 'IR / EM signature', `${formatShipNumber(detail.infraredSignature)} / ${formatShipNumber(detail.electromagneticSignature)}`],
          ]}
        />
      </Section>
      <Section title="Installed systems and avionics">
        <EquipmentTable
          rows={detail.components.filter(isSystemComponent)}
          withControl={false}
          empty="No installed system details are listed for this vehicle."
        />
      </Section>
    </>
  );
}

export function PropulsionTab({ detail }: { detail: ShipDetail }) {
  return (
    <>
      <Section title="Flight and quantum performance">
        <Tiles
          tiles={[
            [Gauge, 'Forward / reverse boost', `${plain(detail.boostForwardSpeed)} / ${plain(detail.boostBackwardSpeed)} m/s`],
            [Gauge, 'Pitch / yaw / roll', `${plain(detail.pitchRate)} / ${plain(detail.yawRate)} / ${plain(detail.rollRate)} deg/s`],
            [Rocket, 'Quantum speed', specValue(detail.quantumSpeed, 'm/s', true)],
            [Rocket, 'Quantum spool', specValue(detail.quantumSpoolTime, 'sec')],
            [Rocket, 'Quantum range', specValue(detail.quantumRange, 'm', true)],
            [Zap, 'Quantum fuel', specValue(detail.quantumFuelCapacity, 'SCU')],
            [Zap, 'Hydrogen fuel', specValue(detail.fuelCapacity, 'SCU')],
            [Zap, 'Fuel intake', specValue(detail.fuelIntakeRate, '/s', true)],
          ]}
        />
      </Section>
      <Section title="Thrusters">
        <ThrusterTable thrusters={detail.thrusters} />
      </Section>
      <Section title="Installed propulsion systems">
        <EquipmentTable
          rows={detail.components.filter(isPropulsionComponent)}
          withControl={false}
          empty="No installed propulsion component details are listed for this vehicle."
        />
      </Section>
    </>
  );
}

export function AvailabilityTab({ ship }: { ship: Ship }) {
  return (
    <>
      <Section title="Buy in game">
        <PriceTable shops={ship.purchaseLocations} priceTitle="Price" empty="This vehicle is not currently listed for in-game purchase." />
      </Section>
      <Section title="Rent in game">
        <PriceTable shops={ship.rentalLocations} priceTitle="Daily rental" empty="This vehicle is not currently listed for rental." />
      </Section>
    </>
  );
}
