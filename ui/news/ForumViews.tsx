// The two Spectrum boards: announcements and patch notes.
import type { ReactNode } from 'react';
import { Eye, MessageSquare, ThumbsUp } from 'lucide-react';
import { readText } from '../frame/outsideData';
import { Metric, PagedFeedView, PublishedTime, type FeedTexts, type PagedFeedProps } from './FeedSection';
import {
  loadAnnouncementBody,
  loadPatchNoteBody,
  type AnnouncementsSnapshot,
  type ForumThread,
  type PatchNote,
  type PatchNotesSnapshot,
} from './forumClient';
import type { UpdateCardProps } from './UpdateCard';

function threadCard(
  thread: ForumThread,
  pill: ReactNode,
  loadBody: (address: string) => Promise<string>,
  { isUnread, onRead }: Pick<PagedFeedProps<unknown>, 'isUnread' | 'onRead'>,
): UpdateCardProps {
  return {
    className: 'patch-card',
    title: thread.title,
    preview: `Official Spectrum post by ${thread.author}.`,
    loadContent: () => loadBody(thread.url),
    externalUrl: thread.url,
    externalLabel: 'Open on Spectrum',
    unread: isUnread(thread.id),
    onRead: () => onRead(thread.id),
    meta: (
      <>
        {pill}
        <PublishedTime publishedAt={thread.publishedAt} />
      </>
    ),
    footer: (
      <div className="patch-metrics" role="group" aria-label="Thread activity">
        <Metric label="Replies" icon={<MessageSquare size={15} aria-hidden />} count={thread.replies} />
        <Metric label="Views" icon={<Eye size={15} aria-hidden />} count={thread.views} />
        <Metric label="Votes" icon={<ThumbsUp size={15} aria-hidden />} count={thread.votes} />
      </div>
    ),
  };
}

const announcementTexts: FeedTexts = {
  eyebrow: 'Official Updates',
  title: 'Star Citizen Announcements',
  description: 'Major game, community, account, event, and platform announcements from RSI.',
  emptyTitle: 'No announcements found',
  emptyLine: 'Spectrum loaded, but it did not include any announcement threads.',
};

const patchNoteTexts: FeedTexts = {
  eyebrow: 'Latest Releases',
  title: 'Official Patch Notes',
  description: 'Current LIVE, PTU, release, and hotfix posts from the official Spectrum forum.',
  emptyTitle: 'No patch notes found',
  emptyLine: 'Spectrum loaded, but it did not include any recent patch-note threads.',
};

const announcementPill = <span className="patch-channel patch-channel--live">Announcement</span>;

export function AnnouncementsView(props: PagedFeedProps<AnnouncementsSnapshot>) {
  return (
    <PagedFeedView
      {...props}
      texts={announcementTexts}
      items={props.snapshot?.announcements ?? null}
      cardOf={(thread: ForumThread) => threadCard(thread, announcementPill, loadAnnouncementBody, props)}
    />
  );
}

export function PatchNotesView(props: PagedFeedProps<PatchNotesSnapshot>) {
  return (
    <PagedFeedView
      {...props}
      texts={patchNoteTexts}
      items={props.snapshot?.notes ?? null}
      cardOf={(note: PatchNote) =>
        threadCard(
          note,
          <span className={`patch-channel patch-channel--${readText(note.channel).toLowerCase()}`}>{note.channel}</span>,
          loadPatchNoteBody,
          props,
        )
      }
    />
  );
}
