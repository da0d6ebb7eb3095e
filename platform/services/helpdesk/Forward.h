/*
 * Forward declarations of the help-desk types, so headers can name them without including their
 * definitions.
 */
#pragma once

namespace quorbel::services::helpdesk {

struct AnonymousIdentity;
struct RequestListConfiguration;
struct SupportRequest;
class HelpDeskCore;
class HelpDeskProvider;
class HelpDeskOutbox;
class RequestListViewController;
class NewRequestViewController;

} // namespace quorbel::services::helpdesk
